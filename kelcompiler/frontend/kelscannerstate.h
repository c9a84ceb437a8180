#ifndef KELSCANNERSTATE_H
#define KELSCANNERSTATE_H

#include "keltextspan.h"

#include <string>
#include <vector>

class KelScriptTokenSink;
union YYSTYPE;

// Where the scanner of one compile stands: the text it reads, its place in
// it, the texts it hands the parser and the token list it fills. Each
// compile has its own (KelCompileContext::m_Scanner); BeginScanning sets it
// up, EndScanning lets go of the text.
struct KelScannerState
{
    // The scanned text with a NUL after its end (m_sBuffer holds a copy when
    // the caller's text has none), and where the scanner stands in it.
    // Before BeginScanning and after EndScanning the scanner stands at the
    // end of an empty text.
    std::string m_sBuffer;
    const unsigned char* m_pText = reinterpret_cast<const unsigned char*>("");
    const unsigned char* m_pCursor = m_pText;
    const unsigned char* m_pLimit = m_pText;

    // The text of the newest string, or name without a symbol, handed to the
    // parser, with a NUL after it. The parser reduces such a token right
    // after shifting it, before it reads on, and keeps a copy of its own:
    // one buffer serves every token. It only ever grows.
    std::vector<char> m_TokenText;
    // The newest name without a symbol: its text, in m_TokenText.
    char* m_pNameText = nullptr;

    // The compile's token list, while one is wanted.
    KelScriptTokenSink* m_pTokens = nullptr;

    // Where the last token read stands (the end of the input once it is
    // read): the place the parser gives the token.
    KelTextSpan m_LastTokenSpan;

    // Where the parser takes each token's value from: its own variable, set
    // when the parse begins. The scanner then has one parameter, the
    // context: nothing else stays in its registers.
    YYSTYPE* m_pValue = nullptr;
};

#endif
