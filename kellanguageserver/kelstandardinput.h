#ifndef KELSTANDARDINPUT_H
#define KELSTANDARDINPUT_H

// The server's standard input, asked whether the client has sent bytes that
// are not read yet. Kept apart from the server's own headers: the system's
// headers on Windows name types (BOOL, INT, FLOAT, POINT) that the
// compiler's data types name too.
class KelStandardInput
{
public:
    // True when bytes wait to be read; then the server reads on before it
    // compiles the documents changed so far. The end of the input counts as
    // ready (the read tells it). On Windows a pipe (as editors start the
    // server) can be asked; for any other input the answer is no, and the
    // server compiles before each wait, as it would without the check.
    static bool HasPendingInput();
};

#endif
