#ifndef KELDIAGNOSTICCODE_H
#define KELDIAGNOSTICCODE_H

#include <span>
#include <string>
#include <string_view>

// Every diagnostic code of the tool chain, once. The enum of the codes
// (KelErrorCode), kelc's rules in its SARIF logs, the links the language
// server publishes with a diagnostic and the guide's check that every code
// has its section and an example are all made from this table: a new code
// is one more row.
//
// A row: code, enumerator, severity, short name, short title, full
// description, help text, and the anchor of the code's section in the guide
// (docs/guide.md, "### C00nn: ..."). Codes 3 and 8 are not used. The
// warnings (kelc and the language server only) have a table of their own
// below, KEL_WARNING_CODES, whose rows follow these in the one list of
// codes with the severity Warning.
#define KEL_DIAGNOSTIC_CODES(X)                                                                                        \
    X(1, ERROR_UNDECLARED_IDENTIFIER, Error, "UndeclaredIdentifier", "Undeclared identifier or syntax error",          \
      "A name is used that no declaration above it introduced, or the statement does not follow the grammar. The "     \
      "diagnostic points at the name, or at the token where the parser could not go on.",                              \
      "Declare the name before its first use (int Count;), check its spelling and case, or mend the statement at "     \
      "the token shown; a missing ';' is found at the token after it.",                                                \
      "c0001-syntax-error-or-a-name-that-was-never-declared")                                                          \
    X(2, ERROR_FUNCTION_ARGUMENT, Error, "ArgumentType", "Function argument of the wrong type",                        \
      "An argument of a built-in function call has a type the function does not take at that position.",               \
      "Pass a value of the type the signature gives (the note shows it): 1.0 where a FLOAT is wanted, a variable "     \
      "of the right type, or a call that returns that type.",                                                          \
      "c0002-an-argument-of-the-wrong-type")                                                                           \
    X(4, ERROR_COMPARISON_TYPES, Error, "ComparisonTypes", "Comparison of different types",                            \
      "The two sides of a comparison have different types.",                                                           \
      "Compare values of one type: convert one side first, or compare with a literal of the other side's type.",       \
      "c0004-comparing-values-of-different-types")                                                                     \
    X(5, ERROR_IF_CONDITION, Error, "IfCondition", "Unsupported if condition",                                         \
      "The condition of an if is a text, a point or a quaternion, which cannot be tested.",                            \
      "Test a number or a comparison instead, such as if (Count > 0).", "c0005-an-if-condition-of-the-wrong-type")     \
    X(6, ERROR_MATH_OPERATOR, Error, "MathOperator", "Arithmetic on unsupported or different types",                   \
      "An arithmetic operator is applied to values of different types, or to types it does not work on.",              \
      "Use INT, FLOAT or POINT operands of one type (a point may be scaled by a float); convert explicitly first.",    \
      "c0006-arithmetic-on-the-wrong-types")                                                                           \
    X(7, ERROR_ASSIGN_CONVERSION, Error, "AssignConversion", "Assignment without a conversion",                        \
      "The value assigned has a type the variable cannot take.",                                                       \
      "Assign a value of the variable's type, or declare the variable with the type of the value.",                    \
      "c0007-a-value-that-does-not-fit-the-variable")                                                                  \
    X(9, ERROR_WASTED_IDENTIFIER, Error, "WastedIdentifier", "Undeclared identifier followed by another one",          \
      "An undeclared name was still waiting to be reported when the next undeclared name was read.",                   \
      "Declare the name or correct its spelling; the note suggests the closest known name.",                           \
      "c0009-an-unknown-name-followed-by-another-one")                                                                 \
    X(10, ERROR_NOT_ENOUGH_ARGUMENTS, Error, "NotEnoughArguments", "Too few arguments in a call",                      \
      "A call of a built-in function gives fewer arguments than the function takes.",                                  \
      "Give every argument the signature lists (the note shows it).", "c0010-too-few-arguments")                       \
    X(11, ERROR_TOO_MANY_ARGUMENTS, Error, "TooManyArguments", "Too many arguments in a call",                         \
      "A call of a built-in function gives more arguments than the function takes.",                                   \
      "Remove the arguments the signature does not list (the note shows it).", "c0011-too-many-arguments")             \
    X(12, ERROR_REDEFINITION, Error, "Redefinition", "Redefinition of a name",                                         \
      "A declaration uses a name that is taken already: by another variable, a built-in function, Me or Player.",      \
      "Choose another name; all declarations of a script share one scope.", "c0012-a-name-declared-twice")             \
    X(13, ERROR_TOO_MANY_CALL_ARGUMENTS, Error, "TooManyCallArguments", "A call with more than 10 arguments",          \
      "A call gives more than 10 arguments, more than a call can hold.",                                               \
      "Give at most 10 arguments.", "c0013-more-than-10-arguments")                                                    \
    X(14, ERROR_CALLS_NESTED_TOO_DEEPLY, Error, "CallsNestedTooDeeply", "Calls nested more than 10 deep",              \
      "A call stands inside more than 10 open calls.",                                                                 \
      "Keep intermediate results in variables so that calls nest at most 10 deep.",                                    \
      "c0014-calls-nested-more-than-10-deep")                                                                          \
    X(15, ERROR_NESTED_TOO_DEEPLY, Error, "NestedTooDeeply", "A script nested too deeply for the parser",              \
      "Blocks, parentheses or statements are nested deeper than the parser's stack holds.",                            \
      "Nest less deeply: split the nesting up with variables or separate statements.",                                 \
      "c0015-a-script-nested-too-deeply")                                                                              \
    X(0, ERROR_SCRIPT_TOO_LONG, Error, "ScriptTooLong", "Script too long for the byte code's 16-bit operands",         \
      "The script has more symbols, or its code more bytes, than the 16-bit operands of the byte code can address. "   \
      "This message has no code of its own (shown as C0000).",                                                         \
      "Split the script into several scripts.", "messages-without-a-code")

// The warnings: kelc and the language server only. A row: number (printed
// as W0001 ...), enumerator, the option's name (-Wprecedence), whether the
// warning is on without -Wall, short title, full description, help text and
// the anchor of its section in the guide ("### W00nn: ..."). A warning's
// code in a diagnostic is g_ciFirstWarningCode plus its number.
#define KEL_WARNING_CODES(X)                                                                                           \
    X(1, WARNING_PRECEDENCE, "precedence", true, "Operators that group otherwise than in C",                          \
      "An operation stands unparenthesized inside another one that C would work out first: 1 + 2 * 3 is "             \
      "(1 + 2) * 3 in Kel, where + - * / share one level; A || B && C is (A || B) && C; ! takes all the "             \
      "arithmetic after it; X = Y && Z assigns Y alone.",                                                              \
      "Put parentheses around the part that is meant to be worked out first: 1 + (2 * 3), or (1 + 2) * 3 to keep "    \
      "what it does now.",                                                                                             \
      "w0001-operators-that-group-otherwise-than-in-c")                                                                \
    X(2, WARNING_ARGUMENT_TYPE, "argument-type", true, "An operation passed as an argument of another type",          \
      "An argument written as an operation (Count + 1, -2) is not checked against the parameter; its type is "        \
      "known, and it is not the parameter's.",                                                                         \
      "Pass a value of the parameter's type: 2.0 * Delay, ConvertIntToFloat(Count + 1).",                              \
      "w0002-an-operation-passed-as-an-argument-of-another-type")                                                      \
    X(3, WARNING_CONDITION_TYPE, "condition-type", true, "A while condition that an if would refuse",                  \
      "The condition of a while is a string, a point or a quaternion, which an if refuses (C0005); the while "         \
      "condition is not checked.",                                                                                     \
      "Test a number or a comparison: while (Name != \"\"), while (PointLength(Spot) > 0.0).",                       \
      "w0003-a-while-condition-that-an-if-would-refuse")                                                               \
    X(4, WARNING_UNCHECKED_ARGUMENTS, "unchecked-arguments", true,                                                     \
      "A call that does not fit the declared parameters of a function that takes any number of arguments",           \
      "RunScript, RunScriptEx, RunGameScriptEx and SendEventEx take any number of arguments, and the compiler "       \
      "checks none of them; their first argument is declared with a type, and this call leaves it out or passes a "   \
      "value of another type.",                                                                                        \
      "Pass the declared first argument: the script's name, the game script's name or the character.",                \
      "w0004-a-call-that-does-not-fit-the-declared-parameters")                                                        \
    X(5, WARNING_CODE_SIZE, "code-size", true, "Code or lines past what the map's 16 bits hold",                       \
      "The map file stores each instruction's code address and source line in 16 bits: code past 65,535 bytes, "      \
      "or a line past 65,535, is recorded with the lowest 16 bits only, and debugging tools place it wrongly.",        \
      "Split the script into several scripts.", "w0005-code-or-lines-past-what-the-map-holds")                         \
    X(6, WARNING_NO_EFFECT, "no-effect", true, "A statement with no effect",                                          \
      "An expression statement holds no call and no assignment: its value is worked out and thrown away.",            \
      "Remove the statement, or write what was meant: Count = 3; for Count == 3;",                                     \
      "w0006-a-statement-with-no-effect")                                                                              \
    X(7, WARNING_CONSTANT_CONDITION, "constant-condition", true, "A condition known while compiling",                 \
      "The condition of an if or a while is an operation on literals alone: it is the same every time the script "     \
      "runs. A single literal, as in while (1), is taken as meant and not reported.",                                  \
      "Test a variable or a call, or write the literal that is meant.", "w0007-a-condition-known-while-compiling")     \
    X(8, WARNING_UNUSED_VARIABLE, "unused-variable", false, "A variable that is never read",                           \
      "A variable is declared and never used, or set and never read.",                                                 \
      "Remove the variable, or use it.", "w0008-a-variable-that-is-never-read")                                        \
    X(9, WARNING_UNSET_VARIABLE, "unset-variable", false, "A variable that is read but never set",                     \
      "A variable is read, but nothing assigns it and no input names it: it keeps the value it starts with (0 for a "  \
      "number).",                                                                                                      \
      "Assign the variable before reading it, or read the variable that is meant.",                                    \
      "w0009-a-variable-that-is-read-but-never-set")                                                                   \
    X(10, WARNING_UNTERMINATED_COMMENT, "unterminated-comment", true, "A block comment that runs to the end of the file", \
      "A /* has no */ after it: everything after it is a comment, and the script compiles without it.",               \
      "Close the comment with */ where it is meant to end.", "w0010-a-block-comment-that-runs-to-the-end-of-the-file")

// A warning's code in a diagnostic: this plus its number (W0001 is 1001).
constexpr int g_ciFirstWarningCode = 1000;

enum class KelDiagnosticSeverity
{
    Error,
    Warning,
};

// One row of the table.
struct KelDiagnosticCode
{
    int m_iCode;                       // 0: the messages without a code
    KelDiagnosticSeverity m_eSeverity;
    const char* m_pId;                 // "C0007"
    const char* m_pName;               // "AssignConversion"
    const char* m_pTitle;              // "Assignment without a conversion"
    const char* m_pDescription;        // what the code means, in full
    const char* m_pHelp;               // how to mend it
    const char* m_pGuideAnchor;        // its section in the guide
    // Warnings only: the option's name ("precedence" for -Wprecedence), and
    // whether the warning is on without -Wall.
    const char* m_pOption = nullptr;
    bool m_bOnByDefault = false;

    bool IsWarning() const { return m_eSeverity == KelDiagnosticSeverity::Warning; }

    // Every code in table order: C0001 to C0015, then C0000, then the
    // warnings W0001 on.
    static std::span<const KelDiagnosticCode> GetAll();
    // The row of a code; null for none.
    static const KelDiagnosticCode* Find(int iCode);
    // The warning whose option is named so ("precedence"); null for none.
    static const KelDiagnosticCode* FindWarningOption(std::string_view Option);
    // "C0007", "W0001"; empty for code 0.
    static std::string FormatCode(int iCode);
    // The address of the code's section in the guide, under sGuideUrl (the
    // guide's own address; empty: none is known, and the result is empty).
    std::string GetHelpUri(const std::string& sGuideUrl) const;
};

#endif
