%{
// The grammar of the script language. While the parser recognises the
// phrases it builds the syntax tree (whose nodes check their own types),
// declares variables, enters literal constants and hands every call argument
// to the call's collector.

#include "kelcheck.h"
#include "kelcompiler.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "keloutermoststatementtranslator.h"
#include "kelreferencerecorder.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#define yylex ScanToken

// The lookahead token's place (declared by the parser further down).
#include "kelparserlocation.h"
extern KelParserLocation yylloc;

namespace
{
// Where the parser noticed the syntax error that the next error statement
// reports: its lookahead token.
KelTextSpan s_SyntaxErrorSpan;
bool s_bSyntaxErrorSpanSet = false;

// The syntax-error hook: counts the error; the diagnostic comes from the
// error statement at the next ";".
void yyerror(const char*)
{
    ++g_iErrorCount;
    if (!s_bSyntaxErrorSpanSet)
    {
        s_SyntaxErrorSpan = yylloc;
        s_bSyntaxErrorSpanSet = true;
    }
}

// The error statement's diagnostic: the pending name, or the syntax error.
void ReportErrorStatement()
{
    g_FaultSpan = g_pPendingIdentifier ? g_PendingIdentifierSpan : s_SyntaxErrorSpan;
    ReportUndeclaredIdentifier(g_pPendingIdentifier ? g_pPendingIdentifier->c_str() : nullptr);
    g_pPendingIdentifier.reset();
    s_bSyntaxErrorSpanSet = false;
}

// Parser stacks that grew past their first size live on the heap; a compile
// that ends by an exception (the scanner out of memory) frees them here.
std::vector<void*> s_ParserStacks;
void* AllocateParserStack(size_t uiSize)
{
    void* pStack = std::malloc(uiSize);
    if (pStack)
        s_ParserStacks.push_back(pStack);
    return pStack;
}
void FreeParserStack(void* pStack)
{
    std::erase(s_ParserStacks, pStack);
    std::free(pStack);
}

// A literal of the script: the next constant number names it ("intconst7"),
// made only if something asks for the name.
KelSymbol* AddLiteralConstant(int iType, uint32_t uiValue, const char* pText)
{
    ++g_iConstantCounter;
    return g_SymbolTable.AddLiteral(iType, static_cast<uint32_t>(g_iConstantCounter), uiValue, pText, g_iLineNumber);
}

// A declaration: the name just read is either new (it is the pending
// identifier) or already has a symbol, which a declaration cannot replace.
KelTreeNode* Declare(int iSymbolKind, KelSymbol* pExisting, const KelTextSpan& Name)
{
    KelTreeNode* pNode = KelTreeNode::Create(NODE_EMPTY);
    if (pExisting)
    {
        g_FaultSpan = Name;
        g_pFaultSubject = pExisting;
        ReportError(std::string("'") + pExisting->GetName() + "' : redefinition\n", ERROR_REDEFINITION);
        return pNode;
    }
    KelSymbol* pDeclared =
        g_SymbolTable.DeclareNewIdentifier(iSymbolKind, g_pPendingIdentifier ? g_pPendingIdentifier->c_str() : nullptr);
    g_pPendingIdentifier.reset();
    if (pDeclared)
    {
        pDeclared->SetDeclaration(Name);
        if (g_pReferenceRecorder)
            g_pReferenceRecorder->AddReference(pDeclared, Name, true);
    }
    return pNode;
}

// The script's outermost statement list. With a code generator attached
// each statement is translated as it completes and its tree released; the
// list is then only a placeholder node.
KelTreeNode* BeginScriptStatements()
{
    KelTreeNode* pEmpty = KelTreeNode::Create(NODE_EMPTY);
    if (g_pOutermostStatementTranslator)
        g_pOutermostStatementTranslator->BeginScript(pEmpty);
    return pEmpty;
}

KelTreeNode* AppendScriptStatement(KelTreeNode* pList, KelTreeNode* pStatement)
{
    if (!g_pOutermostStatementTranslator)
        return KelTreeNode::Create(NODE_SEQUENCE, pList, pStatement);
    g_pOutermostStatementTranslator->AddStatement(pStatement, g_iLineNumber);
    // Between two outermost statements the parser holds no other node.
    KelTreeNode::DeleteAll();
    return KelTreeNode::Create(NODE_EMPTY);
}

}
%}

%code requires {
class KelSymbol;
class KelTreeNode;
// A name as the scanner hands it over: the symbol it already found, or null
// for a name that has none yet. The text of such a name stays with the
// scanner, the newest one's in pText: the parser reduces a name as soon as it
// has shifted it, before it reads on. Without a second pointer every semantic
// value is a pointer's size: the parser copies one at every step.
struct KelNameToken
{
    KelSymbol* pSymbol;
    static inline char* pText = nullptr;
};
// The semantic values are plain pointers and numbers: the parser may move
// its stacks with memcpy when it grows them.
#define YYSTYPE_IS_TRIVIAL 1
// A token's or a phrase's place: byte offsets into the scanned text.
#include "kelparserlocation.h"
#define YYLTYPE_IS_TRIVIAL 1
// A phrase spans its first to its last symbol; an empty one stands where the
// phrase before it ended.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (N)                                                                                                         \
        {                                                                                                              \
            (Current).m_uiBegin = YYRHSLOC(Rhs, 1).m_uiBegin;                                                          \
            (Current).m_uiEnd = YYRHSLOC(Rhs, N).m_uiEnd;                                                              \
        }                                                                                                              \
        else                                                                                                           \
            (Current).m_uiBegin = (Current).m_uiEnd = YYRHSLOC(Rhs, 0).m_uiEnd;                                        \
    } while (0)
#define YYMALLOC AllocateParserStack
#define YYFREE FreeParserStack
}

%locations
%define api.location.type {KelParserLocation}

/* The token codes reach C++ as TOKEN_IF, TOKEN_STRING, ...: the data type
   names (STRING, INT, ...) live in the same namespace. */
%define api.token.prefix {TOKEN_}

%union {
    int iValue;
    float fValue;
    char* pString;
    KelNameToken name;
    KelSymbol* pSymbol;
    KelTreeNode* pNode;
    int iPasser; /* the argument collector of a call being read */
}

%token ERROR_TOKEN 258
%token IF 259
%token ELSE 260
%token PRINT 261
%token INPUT 262
%token LEX_INT 263
%token LEX_FLOAT 264
%token LEX_STRING 265
%token ASSIGN 266
%token EQUAL 267
%token CONCAT 268
%token END_STMT 269
%token OPEN_PAR 270
%token CLOSE_PAR 271
%token BEGIN_CS 272
%token END_CS 273
%token <name> ID 274
%token <pString> STRING 275
%token <iValue> INT_CONST 276
%token <fValue> FLOAT_CONST 277
%token <pString> LEX_FUNCTION 278
%token LEX_MINUS 279
%token LEX_DIVIDE 280
%token LEX_MULTIPLY 281
%token LEX_WHILE 282
%token LEX_LESSTHAN 283
%token LEX_LESSTHANOREQUAL 284
%token LEX_MORETHAN 285
%token LEX_MORETHANOREQUAL 286
%token LEX_NOTEQUAL 287
%token LEX_POINT 288
%token LEX_WAYPOINT 289
%token LEX_CHARACTER 290
%token LEX_OBJECT 291
%token LEX_QUATERNION 292
%token LEX_COMMA 293
%token LEX_NOT 294
%token LEX_AND 295
%token LEX_OR 296
%token LEX_SWITCH 297
%token LEX_CASE 298
%token LEX_DEFAULT 299

%type <pNode> script_statement_list statement_list statement if_statement optional_else_statement compound_statement while_statement
%type <pNode> expression equal_expression assign_expression concat_expression simple_expression
%type <pSymbol> identifier ctint ctfloat string
%type <iPasser> bison_function

/* A call thrown away by error recovery closes its argument list. The
   name's text is not needed: the scanner has stored the function in the
   list, so the value is null. */
%destructor { g_PasserStack.FinishArgumentList(); } LEX_FUNCTION
%destructor { g_PasserStack.FinishArgumentList(); } bison_function

/* ELSE belongs to the nearest IF that has none: the shift wins. */
%expect 1

%start program

%%

/* A rule of one symbol without an action passes that symbol's value on: the
   parser has copied it before any action runs, and an action of its own
   would only copy it again. */

program
    : script_statement_list                                 { g_pSyntaxTreeRoot = $1; }
    ;

/* The outermost statement list: the same as statement_list, with a hook for
   translating each statement as soon as it is complete. */
script_statement_list
    : script_statement_list statement                       { $$ = AppendScriptStatement($1, $2); }
    | %empty                                                { $$ = BeginScriptStatements(); }
    ;

statement_list
    : statement_list statement                              { $$ = KelTreeNode::Create(NODE_SEQUENCE, $1, $2); }
    | %empty                                                { $$ = KelTreeNode::Create(NODE_EMPTY); }
    ;

statement
    : END_STMT                                              { $$ = KelTreeNode::Create(NODE_EMPTY); }
    | expression END_STMT                                   { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_EXPRESSION_STATEMENT, $1); }
    | PRINT expression END_STMT                             { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_PRINT, $2); }
    | INPUT identifier END_STMT                             { $$ = KelTreeNode::CreateWithSymbol(NODE_INPUT, $2, nullptr); }
    | LEX_INT identifier END_STMT                           { $$ = Declare(SYMBOL_INT_VARIABLE, $2, @2); }
    | LEX_FLOAT identifier END_STMT                         { $$ = Declare(SYMBOL_FLOAT_VARIABLE, $2, @2); }
    | LEX_STRING identifier END_STMT                        { $$ = Declare(SYMBOL_STRING_VARIABLE, $2, @2); }
    | LEX_POINT identifier END_STMT                         { $$ = Declare(SYMBOL_POINT_VARIABLE, $2, @2); }
    | LEX_WAYPOINT identifier END_STMT                      { $$ = Declare(SYMBOL_WAYPOINT_VARIABLE, $2, @2); }
    | LEX_CHARACTER identifier END_STMT                     { $$ = Declare(SYMBOL_CHARACTER, $2, @2); }
    | LEX_OBJECT identifier END_STMT                        { $$ = Declare(SYMBOL_OBJECT_VARIABLE, $2, @2); }
    | LEX_QUATERNION identifier END_STMT                    { $$ = Declare(SYMBOL_QUATERNION_VARIABLE, $2, @2); }
    | if_statement
    | compound_statement
    | while_statement
    | error END_STMT                                        {
                                                                $$ = KelTreeNode::Create(NODE_ERROR_STATEMENT);
                                                                ReportErrorStatement();
                                                            }
    ;

if_statement
    : IF OPEN_PAR expression CLOSE_PAR statement optional_else_statement
                                                            {
                                                                g_FaultSpan = @3;
                                                                $$ = $6 ? KelTreeNode::Create(NODE_IF_ELSE, $3, $5, $6)
                                                                        : KelTreeNode::Create(NODE_IF, $3, $5);
                                                            }
    ;

optional_else_statement
    : ELSE statement                                        { $$ = $2; }
    | %empty                                                { $$ = nullptr; }
    ;

compound_statement
    : BEGIN_CS statement_list END_CS                        { $$ = $2; }
    ;

while_statement
    : LEX_WHILE OPEN_PAR expression CLOSE_PAR statement     { g_FaultSpan = @3; $$ = KelTreeNode::Create(NODE_WHILE, $3, $5); }
    ;

expression
    : equal_expression
    ;

/* The argument rules find their call's collector below the "(" on the
   stack: a lookahead function name may already have opened the next list. */
argument_list
    : argument_list LEX_COMMA expression                    { g_PasserStack.GetPasser($<iPasser>-1).AddArgument($3, @3); }
    | expression                                            {
                                                                KelFlexToBisonPasser& Passer = g_PasserStack.GetPasser($<iPasser>-1);
                                                                Passer.ClearArguments();
                                                                Passer.AddArgument($1, @1);
                                                            }
    | %empty                                                { g_PasserStack.GetPasser($<iPasser>-1).ClearArguments(); }
    ;

equal_expression
    : expression EQUAL assign_expression                    { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_EQUAL, $1, $3); }
    | expression LEX_NOTEQUAL assign_expression             { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_NOT_EQUAL, $1, $3); }
    | expression LEX_LESSTHAN assign_expression             { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_LESS, $1, $3); }
    | expression LEX_LESSTHANOREQUAL assign_expression      { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_LESS_EQUAL, $1, $3); }
    | expression LEX_MORETHAN assign_expression             { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_GREATER, $1, $3); }
    | expression LEX_MORETHANOREQUAL assign_expression      { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_GREATER_EQUAL, $1, $3); }
    | LEX_NOT assign_expression                             { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_NOT, $2); }
    | expression LEX_AND assign_expression                  { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_AND, $1, $3); }
    | expression LEX_OR assign_expression                   { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_OR, $1, $3); }
    | assign_expression
    ;

assign_expression
    : identifier ASSIGN assign_expression                   { g_FaultSpan = @$; $$ = KelTreeNode::CreateWithSymbol(NODE_ASSIGN, $1, $3); }
    | concat_expression
    ;

concat_expression
    : concat_expression CONCAT simple_expression            { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_ADD, $1, $3); }
    | concat_expression LEX_MINUS simple_expression         { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_SUBTRACT, $1, $3); }
    | concat_expression LEX_DIVIDE simple_expression        { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_DIVIDE, $1, $3); }
    | concat_expression LEX_MULTIPLY simple_expression      { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_MULTIPLY, $1, $3); }
    | LEX_MINUS simple_expression                           { g_FaultSpan = @$; $$ = KelTreeNode::Create(NODE_NEGATE, $2); }
    | simple_expression
    ;

simple_expression
    : identifier                                            { g_FaultSpan = @$; $$ = KelTreeNode::CreateWithSymbol(NODE_NAME, $1, nullptr); }
    | string                                                { $$ = KelTreeNode::CreateWithSymbol(NODE_STRING_CONSTANT, $1, nullptr); }
    | ctint                                                 { $$ = KelTreeNode::CreateWithSymbol(NODE_INT_CONSTANT, $1, nullptr); }
    | ctfloat                                               { $$ = KelTreeNode::CreateWithSymbol(NODE_FLOAT_CONSTANT, $1, nullptr); }
    | bison_function OPEN_PAR argument_list CLOSE_PAR       {
                                                                KelFlexToBisonPasser& Passer = g_PasserStack.GetPasser($1);
                                                                if (g_pReferenceRecorder)
                                                                    g_pReferenceRecorder->AddCall(Passer, @1, @2, @4);
                                                                g_FaultSpan = @$;
                                                                $$ = KelTreeNode::Create(NODE_CALL, Passer);
                                                                g_PasserStack.FinishArgumentList($1);
                                                            }
    | OPEN_PAR expression CLOSE_PAR                         { $$ = $2; }
    ;

ctint
    : INT_CONST                                             {
                                                                $$ = AddLiteralConstant(SYMBOL_INT_CONSTANT, static_cast<uint32_t>($1),
                                                                                        nullptr);
                                                            }
    ;

ctfloat
    : FLOAT_CONST                                           {
                                                                $$ = AddLiteralConstant(SYMBOL_FLOAT_CONSTANT, std::bit_cast<uint32_t>($1),
                                                                                        nullptr);
                                                            }
    ;

identifier
    : ID                                                    {
                                                                // The scanner has looked the name up already; no
                                                                // declaration can come between its scan and this rule.
                                                                $$ = $1.pSymbol;
                                                                if (!$$)
                                                                {
                                                                    if (g_pPendingIdentifier)
                                                                    {
                                                                        g_FaultSpan = g_PendingIdentifierSpan;
                                                                        ReportWastedIdentifier(g_pPendingIdentifier->c_str());
                                                                    }
                                                                    g_pPendingIdentifier = std::make_unique<std::string>(KelNameToken::pText);
                                                                    g_PendingIdentifierSpan = @1;
                                                                }
                                                                else if (g_pReferenceRecorder)
                                                                    g_pReferenceRecorder->AddReference($$, @1, false);
                                                            }
    ;

bison_function
    : LEX_FUNCTION                                          {
                                                                // The scanner opened this call's list when it read the name.
                                                                KEL_CHECK(g_PasserStack.GetCurrentPasser().GetSymbol() &&
                                                                          "bison_function:LEX_FUNCTION");
                                                                $$ = g_PasserStack.GetCurrentIndex();
                                                                static_cast<void>($1); // carries no text
                                                                if (g_pReferenceRecorder)
                                                                    g_pReferenceRecorder->AddReference(
                                                                        g_PasserStack.GetCurrentPasser().GetSymbol(), @1, false);
                                                            }
    ;

string
    : STRING                                                {
                                                                $$ = AddLiteralConstant(SYMBOL_STRING_CONSTANT, 0u,
                                                                                        static_cast<const char*>($1));
                                                            }
    ;

%%

// The parser copies a value and a place at every step: each fits one move.
static_assert(sizeof(YYSTYPE) == sizeof(void*));
static_assert(sizeof(KelParserLocation) == 8 && std::is_trivially_copyable_v<KelParserLocation>);

int ParseScript()
{
    s_bSyntaxErrorSpanSet = false;
    return yyparse();
}

KelTextSpan GetLastTokenSpan()
{
    return yylloc;
}

void ReleaseParserStacks()
{
    for (void* pStack : s_ParserStacks)
        std::free(pStack);
    s_ParserStacks.clear();
}

std::string MakeConstantName(char cKind)
{
    ++g_iConstantCounter;
    std::string sName = cKind == 'i' ? "intconst" : cKind == 'f' ? "fltconst" : "strconst";
    char szNumber[16];
    const auto Result = std::to_chars(szNumber, szNumber + sizeof szNumber, g_iConstantCounter);
    sName.append(szNumber, Result.ptr);
    return sName;
}
