#ifndef KELDIAGNOSTICCODE_H
#define KELDIAGNOSTICCODE_H

#include <span>
#include <string>

// Every diagnostic code of the tool chain, once. The enum of the codes
// (KelErrorCode), kelc's rules in its SARIF logs, the links the language
// server publishes with a diagnostic and the guide's check that every code
// has its section and an example are all made from this table: a new code
// is one more row.
//
// A row: code, enumerator, severity, short name, short title, full
// description, help text, and the anchor of the code's section in the guide
// (docs/guide.md, "### C00nn: ..."). Codes 3 and 8 are not used. Warnings
// (kelc and the language server only, "WNNNN" with an option such as
// -Wparentheses) get rows of their own severity.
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

    // Every code in table order: C0001 to C0015, then C0000.
    static std::span<const KelDiagnosticCode> GetAll();
    // The row of a code; null for none.
    static const KelDiagnosticCode* Find(int iCode);
    // The address of the code's section in the guide, under sGuideUrl (the
    // guide's own address; empty: none is known, and the result is empty).
    std::string GetHelpUri(const std::string& sGuideUrl) const;
};

#endif
