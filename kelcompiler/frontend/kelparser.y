%{
// The grammar of the script language. While the parser recognises the
// phrases it builds the syntax tree (whose nodes check their own types),
// declares variables, enters literal constants and hands every call argument
// to the call's collector. A pure parser: everything it reads and writes is
// in the compile's context, its one parameter.

#include "kelcheck.h"
#include "kelcompilecontext.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "keloutermoststatementtranslator.h"
#include "kelparserlocation.h"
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

// The scanner writes the token's value where the parse told it
// (%initial-action), its place into its own state (YYKEL_TOKEN_PLACE).
#define yylex(pValue, pLocation, Context) ScanToken(Context)

namespace
{
// The syntax-error hook: counts the error; the diagnostic comes from the
// error statement at the next ";", at the token the parser could not take.
void yyerror(KelParserLocation* pLocation, KelCompileContext& Context, const char*)
{
    ++Context.m_iErrorCount;
    if (!Context.m_bSyntaxErrorSpanSet)
    {
        Context.m_SyntaxErrorSpan = *pLocation;
        Context.m_bSyntaxErrorSpanSet = true;
    }
}

// The parser shifts the token error while it recovers from a syntax error,
// also from one that came before it had shifted three tokens after the last
// (which calls no hook). The lookahead it holds then is the token it could
// not take: the first such token since the last error statement is what
// that statement's diagnostic points at.
void NoteErrorToken(KelCompileContext& Context, const KelParserLocation& Lookahead)
{
    if (!Context.m_bSyntaxErrorSpanSet)
    {
        Context.m_SyntaxErrorSpan = Lookahead;
        Context.m_bSyntaxErrorSpanSet = true;
    }
}

// The error statement's diagnostic: the pending name, or the syntax error.
void ReportErrorStatement(KelCompileContext& Context)
{
    const char* pPending = Context.m_pPendingIdentifier ? Context.m_pPendingIdentifier->c_str() : nullptr;
    Context.ReportUndeclaredIdentifier(pPending, pPending ? Context.m_PendingIdentifierSpan : Context.m_SyntaxErrorSpan);
    Context.m_pPendingIdentifier.reset();
    Context.m_bSyntaxErrorSpanSet = false;
}

// Parser stacks that grew past their first size live on the heap; a compile
// that ends by an exception (the scanner out of memory) frees them with the
// context's list.
void* AllocateParserStack(KelCompileContext& Context, size_t uiSize)
{
    Context.m_ParserStacks.reserve(Context.m_ParserStacks.size() + 1);
    void* pStack = std::malloc(uiSize);
    if (pStack)
        Context.m_ParserStacks.push_back(pStack);
    return pStack;
}
void FreeParserStack(KelCompileContext& Context, void* pStack)
{
    std::erase(Context.m_ParserStacks, pStack);
    std::free(pStack);
}

// A literal of the script: the next constant number names it ("intconst7"),
// made only if something asks for the name.
KelSymbol* AddLiteralConstant(KelCompileContext& Context, int iType, uint32_t uiValue, const char* pText)
{
    ++Context.m_iConstantCounter;
    return Context.m_SymbolTable.AddLiteral(iType, static_cast<uint32_t>(Context.m_iConstantCounter), uiValue, pText,
                                            Context.m_iLineNumber);
}

// A declaration: the name just read is either new (it is the pending
// identifier) or already has a symbol, which a declaration cannot replace.
KelTreeNode* Declare(KelCompileContext& Context, const KelTextSpan& Statement, int iSymbolKind, KelSymbol* pExisting,
                     const KelTextSpan& Name)
{
    KelTreeNode* pNode = KelTreeNode::Create(Context, Statement, NODE_EMPTY);
    if (pExisting)
    {
        Context.ReportError(std::string("'") + pExisting->GetName() + "' : redefinition\n", ERROR_REDEFINITION, Name,
                            pExisting);
        return pNode;
    }
    KelSymbol* pDeclared = Context.m_SymbolTable.DeclareNewIdentifier(
        iSymbolKind, Context.m_pPendingIdentifier ? Context.m_pPendingIdentifier->c_str() : nullptr);
    Context.m_pPendingIdentifier.reset();
    if (pDeclared)
    {
        pDeclared->SetDeclaration(Name);
        if (Context.m_pReferenceRecorder)
            Context.m_pReferenceRecorder->AddReference(pDeclared, Name, true);
    }
    return pNode;
}

// The script's outermost statement list. With a code generator attached
// each statement is translated as it completes and its tree released; the
// list is then only a placeholder node.
KelTreeNode* BeginScriptStatements(KelCompileContext& Context, const KelTextSpan& Span)
{
    KelTreeNode* pEmpty = KelTreeNode::Create(Context, Span, NODE_EMPTY);
    if (Context.m_pOutermostStatementTranslator)
        Context.m_pOutermostStatementTranslator->BeginScript(pEmpty);
    return pEmpty;
}

KelTreeNode* AppendScriptStatement(KelCompileContext& Context, const KelTextSpan& Span, KelTreeNode* pList,
                                   KelTreeNode* pStatement)
{
    if (!Context.m_pOutermostStatementTranslator)
        return KelTreeNode::Create(Context, Span, NODE_SEQUENCE, pList, pStatement);
    Context.m_pOutermostStatementTranslator->AddStatement(pStatement, Context.m_iLineNumber);
    // Between two outermost statements the parser holds no other node.
    KelTreeNode::DeleteAll(Context);
    return KelTreeNode::Create(Context, Span, NODE_EMPTY);
}

}
%}

%code requires {
class KelSymbol;
class KelTreeNode;
class KelCompileContext;
// A name as the scanner hands it over: the symbol it already found, or null
// for a name that has none yet. The text of such a name stays with the
// scanner (KelScannerState::m_pNameText, the newest one's): the parser
// reduces a name as soon as it has shifted it, before it reads on. Without a
// second pointer every semantic value is a pointer's size: the parser copies
// one at every step.
struct KelNameToken
{
    KelSymbol* pSymbol;
};
// The semantic values are plain pointers and numbers: the parser may move
// its stacks with memcpy when it grows them.
#define YYSTYPE_IS_TRIVIAL 1
// A token's or a phrase's place: byte offsets into the scanned text.
#include "kelparserlocation.h"
#define YYLTYPE_IS_TRIVIAL 1
// A phrase spans its first to its last symbol; an empty one stands where the
// phrase before it ended. The parser works out the place of the token error
// it shifts from an array of its own (the places of what it threw away and
// its lookahead, told apart by type, at no cost to the other phrases): the
// lookahead is the token it could not take.
#define YYLLOC_DEFAULT(Current, Rhs, N)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(Rhs)>>)                                         \
            NoteErrorToken(Context, YYRHSLOC(Rhs, N));                                                                 \
        if (N)                                                                                                         \
        {                                                                                                              \
            (Current).m_uiBegin = YYRHSLOC(Rhs, 1).m_uiBegin;                                                          \
            (Current).m_uiEnd = YYRHSLOC(Rhs, N).m_uiEnd;                                                              \
        }                                                                                                              \
        else                                                                                                           \
            (Current).m_uiBegin = (Current).m_uiEnd = YYRHSLOC(Rhs, 0).m_uiEnd;                                        \
    } while (0)
// The lookahead's place: the parser takes it from the scanner when it
// shifts the token, and copies it into its own variable only where Bison's
// code reads that (kelparserdriver.py).
#define YYKEL_TOKEN_PLACE std::bit_cast<KelParserLocation>(Context.m_Scanner.m_LastTokenSpan)
#define YYMALLOC(uiSize) AllocateParserStack(Context, uiSize)
#define YYFREE(pStack) FreeParserStack(Context, pStack)
}

%code provides {
// The scanner, the parser's yylex (kelscanner.re): the next token's code;
// its value goes where the context's scanner state points, and its place is
// the scanner's last token span.
int ScanToken(KelCompileContext& Context);
}

%define api.pure full
%param {KelCompileContext& Context}

%initial-action {
    Context.m_Scanner.m_pValue = &yylval;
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
%destructor { Context.m_PasserStack.FinishArgumentList(); } LEX_FUNCTION
%destructor { Context.m_PasserStack.FinishArgumentList(); } bison_function

/* ELSE belongs to the nearest IF that has none: the shift wins. */
%expect 1

%start program

%%

/* A rule of one symbol without an action passes that symbol's value on: the
   parser has copied it before any action runs, and an action of its own
   would only copy it again. */

program
    : script_statement_list                                 { Context.m_pSyntaxTreeRoot = $1; }
    ;

/* The outermost statement list: the same as statement_list, with a hook for
   translating each statement as soon as it is complete. */
script_statement_list
    : script_statement_list statement                       { $$ = AppendScriptStatement(Context, @$, $1, $2); }
    | %empty                                                { $$ = BeginScriptStatements(Context, @$); }
    ;

statement_list
    : statement_list statement                              { $$ = KelTreeNode::Create(Context, @$, NODE_SEQUENCE, $1, $2); }
    | %empty                                                { $$ = KelTreeNode::Create(Context, @$, NODE_EMPTY); }
    ;

statement
    : END_STMT                                              { $$ = KelTreeNode::Create(Context, @$, NODE_EMPTY); }
    | expression END_STMT                                   { $$ = KelTreeNode::Create(Context, @$, NODE_EXPRESSION_STATEMENT, $1); }
    | PRINT expression END_STMT                             { $$ = KelTreeNode::Create(Context, @$, NODE_PRINT, $2); }
    | INPUT identifier END_STMT                             { $$ = KelTreeNode::CreateWithSymbol(Context, @$, NODE_INPUT, $2, nullptr); }
    | LEX_INT identifier END_STMT                           { $$ = Declare(Context, @$, SYMBOL_INT_VARIABLE, $2, @2); }
    | LEX_FLOAT identifier END_STMT                         { $$ = Declare(Context, @$, SYMBOL_FLOAT_VARIABLE, $2, @2); }
    | LEX_STRING identifier END_STMT                        { $$ = Declare(Context, @$, SYMBOL_STRING_VARIABLE, $2, @2); }
    | LEX_POINT identifier END_STMT                         { $$ = Declare(Context, @$, SYMBOL_POINT_VARIABLE, $2, @2); }
    | LEX_WAYPOINT identifier END_STMT                      { $$ = Declare(Context, @$, SYMBOL_WAYPOINT_VARIABLE, $2, @2); }
    | LEX_CHARACTER identifier END_STMT                     { $$ = Declare(Context, @$, SYMBOL_CHARACTER, $2, @2); }
    | LEX_OBJECT identifier END_STMT                        { $$ = Declare(Context, @$, SYMBOL_OBJECT_VARIABLE, $2, @2); }
    | LEX_QUATERNION identifier END_STMT                    { $$ = Declare(Context, @$, SYMBOL_QUATERNION_VARIABLE, $2, @2); }
    | if_statement
    | compound_statement
    | while_statement
    | error END_STMT                                        {
                                                                $$ = KelTreeNode::Create(Context, @$, NODE_ERROR_STATEMENT);
                                                                ReportErrorStatement(Context);
                                                            }
    ;

if_statement
    : IF OPEN_PAR expression CLOSE_PAR statement optional_else_statement
                                                            {
                                                                // A condition of the wrong type is the condition's fault.
                                                                $$ = $6 ? KelTreeNode::Create(Context, @3, NODE_IF_ELSE, $3, $5, $6)
                                                                        : KelTreeNode::Create(Context, @3, NODE_IF, $3, $5);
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
    : LEX_WHILE OPEN_PAR expression CLOSE_PAR statement     { $$ = KelTreeNode::Create(Context, @3, NODE_WHILE, $3, $5); }
    ;

expression
    : equal_expression
    ;

/* The argument rules find their call's collector below the "(" on the
   stack: a lookahead function name may already have opened the next list. */
argument_list
    : argument_list LEX_COMMA expression                    { Context.m_PasserStack.GetPasser($<iPasser>-1).AddArgument(Context, $3, @3); }
    | expression                                            {
                                                                KelFlexToBisonPasser& Passer = Context.m_PasserStack.GetPasser($<iPasser>-1);
                                                                Passer.ClearArguments();
                                                                Passer.AddArgument(Context, $1, @1);
                                                            }
    | %empty                                                { Context.m_PasserStack.GetPasser($<iPasser>-1).ClearArguments(); }
    ;

equal_expression
    : expression EQUAL assign_expression                    { $$ = KelTreeNode::Create(Context, @$, NODE_EQUAL, $1, $3); }
    | expression LEX_NOTEQUAL assign_expression             { $$ = KelTreeNode::Create(Context, @$, NODE_NOT_EQUAL, $1, $3); }
    | expression LEX_LESSTHAN assign_expression             { $$ = KelTreeNode::Create(Context, @$, NODE_LESS, $1, $3); }
    | expression LEX_LESSTHANOREQUAL assign_expression      { $$ = KelTreeNode::Create(Context, @$, NODE_LESS_EQUAL, $1, $3); }
    | expression LEX_MORETHAN assign_expression             { $$ = KelTreeNode::Create(Context, @$, NODE_GREATER, $1, $3); }
    | expression LEX_MORETHANOREQUAL assign_expression      { $$ = KelTreeNode::Create(Context, @$, NODE_GREATER_EQUAL, $1, $3); }
    | LEX_NOT assign_expression                             { $$ = KelTreeNode::Create(Context, @$, NODE_NOT, $2); }
    | expression LEX_AND assign_expression                  { $$ = KelTreeNode::Create(Context, @$, NODE_AND, $1, $3); }
    | expression LEX_OR assign_expression                   { $$ = KelTreeNode::Create(Context, @$, NODE_OR, $1, $3); }
    | assign_expression
    ;

assign_expression
    : identifier ASSIGN assign_expression                   { $$ = KelTreeNode::CreateWithSymbol(Context, @$, NODE_ASSIGN, $1, $3); }
    | concat_expression
    ;

concat_expression
    : concat_expression CONCAT simple_expression            { $$ = KelTreeNode::Create(Context, @$, NODE_ADD, $1, $3); }
    | concat_expression LEX_MINUS simple_expression         { $$ = KelTreeNode::Create(Context, @$, NODE_SUBTRACT, $1, $3); }
    | concat_expression LEX_DIVIDE simple_expression        { $$ = KelTreeNode::Create(Context, @$, NODE_DIVIDE, $1, $3); }
    | concat_expression LEX_MULTIPLY simple_expression      { $$ = KelTreeNode::Create(Context, @$, NODE_MULTIPLY, $1, $3); }
    | LEX_MINUS simple_expression                           { $$ = KelTreeNode::Create(Context, @$, NODE_NEGATE, $2); }
    | simple_expression
    ;

simple_expression
    : identifier                                            { $$ = KelTreeNode::CreateWithSymbol(Context, @$, NODE_NAME, $1, nullptr); }
    | string                                                { $$ = KelTreeNode::CreateWithSymbol(Context, @$, NODE_STRING_CONSTANT, $1, nullptr); }
    | ctint                                                 { $$ = KelTreeNode::CreateWithSymbol(Context, @$, NODE_INT_CONSTANT, $1, nullptr); }
    | ctfloat                                               { $$ = KelTreeNode::CreateWithSymbol(Context, @$, NODE_FLOAT_CONSTANT, $1, nullptr); }
    | bison_function OPEN_PAR argument_list CLOSE_PAR       {
                                                                KelFlexToBisonPasser& Passer = Context.m_PasserStack.GetPasser($1);
                                                                if (Context.m_pReferenceRecorder)
                                                                    Context.m_pReferenceRecorder->AddCall(Passer, @1, @2, @4);
                                                                $$ = KelTreeNode::Create(Context, @$, NODE_CALL, Passer);
                                                                Context.m_PasserStack.FinishArgumentList($1);
                                                            }
    | OPEN_PAR expression CLOSE_PAR                         { $$ = $2; }
    ;

ctint
    : INT_CONST                                             {
                                                                $$ = AddLiteralConstant(Context, SYMBOL_INT_CONSTANT, static_cast<uint32_t>($1),
                                                                                        nullptr);
                                                            }
    ;

ctfloat
    : FLOAT_CONST                                           {
                                                                $$ = AddLiteralConstant(Context, SYMBOL_FLOAT_CONSTANT, std::bit_cast<uint32_t>($1),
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
                                                                    if (Context.m_pPendingIdentifier)
                                                                        Context.ReportWastedIdentifier(Context.m_pPendingIdentifier->c_str(),
                                                                                                       Context.m_PendingIdentifierSpan);
                                                                    Context.m_pPendingIdentifier =
                                                                        std::make_unique<std::string>(Context.m_Scanner.m_pNameText);
                                                                    Context.m_PendingIdentifierSpan = @1;
                                                                }
                                                                else if (Context.m_pReferenceRecorder)
                                                                    Context.m_pReferenceRecorder->AddReference($$, @1, false);
                                                            }
    ;

bison_function
    : LEX_FUNCTION                                          {
                                                                // The scanner opened this call's list when it read the name.
                                                                KEL_CHECK(Context.m_PasserStack.GetCurrentPasser().GetSymbol() &&
                                                                          "bison_function:LEX_FUNCTION");
                                                                $$ = Context.m_PasserStack.GetCurrentIndex();
                                                                static_cast<void>($1); // carries no text
                                                                if (Context.m_pReferenceRecorder)
                                                                    Context.m_pReferenceRecorder->AddReference(
                                                                        Context.m_PasserStack.GetCurrentPasser().GetSymbol(), @1, false);
                                                            }
    ;

string
    : STRING                                                {
                                                                $$ = AddLiteralConstant(Context, SYMBOL_STRING_CONSTANT, 0u,
                                                                                        static_cast<const char*>($1));
                                                            }
    ;

%%

// The parser copies a value and a place at every step: each fits one move.
static_assert(sizeof(YYSTYPE) == sizeof(void*));
static_assert(sizeof(KelParserLocation) == 8 && std::is_trivially_copyable_v<KelParserLocation>);

int ParseScript(KelCompileContext& Context)
{
    Context.m_bSyntaxErrorSpanSet = false;
    return yyparse(Context);
}

KelTextSpan GetLastTokenSpan(const KelCompileContext& Context)
{
    return Context.m_Scanner.m_LastTokenSpan;
}

void ReleaseParserStacks(KelCompileContext& Context)
{
    for (void* pStack : Context.m_ParserStacks)
        std::free(pStack);
    Context.m_ParserStacks.clear();
}

std::string MakeConstantName(KelCompileState& State, char cKind)
{
    ++State.m_iConstantCounter;
    std::string sName = cKind == 'i' ? "intconst" : cKind == 'f' ? "fltconst" : "strconst";
    char szNumber[16];
    const auto Result = std::to_chars(szNumber, szNumber + sizeof szNumber, State.m_iConstantCounter);
    sName.append(szNumber, Result.ptr);
    return sName;
}
