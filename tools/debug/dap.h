// tools/debug/dap.h: progstool debug --dap, the debugger for editors: the
// message framing, the session over a transport, and the stdio transport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/tool.h"

// --- framing -----------------------------------------------------------------

constexpr size_t DAP_MAX_HEADER_BYTES = 8192;         // one header, all its lines
constexpr uint64_t DAP_MAX_BODY_BYTES = 16u << 20;  // one message body

// Cuts the input stream into message bodies ("Content-Length: N" headers,
// an empty line, N bytes of body). Bytes come in any pieces.
struct DAP_Framer {
    std::string buffer;       // bytes not yet used
    bool in_body = false;     // a header was read; [body_size] bytes follow
    uint64_t body_size = 0;
    uint64_t discard = 0;     // bytes of a refused body still to skip
};

enum DAP_FrameKind {
    FRAME_NONE,   // more bytes are needed
    FRAME_BODY,   // [text] is a message body
    FRAME_ERROR,  // [text] says why a header or body was refused
};

// Adds [size] bytes at [data] to the framer's input.
void DAP_Feed(DAP_Framer* framer, const char* data, size_t size);

// Takes the next frame out of the framer's input.
DAP_FrameKind DAP_NextFrame(DAP_Framer* framer, std::string* text);

// One message as the session receives it.
struct DAP_Incoming {
    enum Kind { MESSAGE, MALFORMED, CLOSED } kind;
    nlohmann::json message;  // MESSAGE: a JSON object
    std::string error;       // MALFORMED: why it is refused
    int64_t seq = 0;         // MALFORMED: the request's seq, when it could be read
    std::string command;     // MALFORMED: its command, when it could be read
    size_t bytes = 0;        // the size of its frame's body, for the reader's bound
};

// Reads a frame's body into [in]: MESSAGE for a JSON object, MALFORMED
// with the reason otherwise.
void DAP_ParseBody(const std::string& body, DAP_Incoming* in);

// The frame of [message]: its header and its JSON text (UTF-8, bytes that
// are not replaced).
std::string DAP_Frame(const nlohmann::json& message);

// --- the session -------------------------------------------------------------

// What the session needs from its surroundings.
struct DAP_Transport {
    // The next message, waiting for it; CLOSED at the end of the input.
    DAP_Incoming (*next)();
    // True when a message is waiting (looked at before each statement).
    bool (*pending)();
    // Sends one message, whole, after everything sent before it.
    void (*send)(const nlohmann::json& message);
    // Sends what the program printed so far as output events, before
    // anything sent after this call.
    void (*flush_output)();
    // The last text the program printed (for the description of a fatal error).
    std::string (*last_output)();
    // Loads the program file [path] (a launch) and its line table; false
    // with [error]. A file the loader refuses goes through the fatal path.
    bool (*load)(const std::string& path, std::string* error);
    // Gives the program [path] as its standard input, or /dev/null for "";
    // false with [error].
    bool (*set_stdin)(const std::string& path, std::string* error);
    // Told whether the program runs now (false while it is stopped or ended).
    void (*running)(bool now);
    // Ends the session and the process with [status]; does not return.
    void (*end)(int status);
};

// Runs a session over [transport] until it ends (the transport's end).
[[noreturn]] void DAP_RunSession(const DAP_Transport& transport);

// Handles the messages waiting while the program runs: the statement hook
// calls it, and the hook of a read that the transport's signal interrupted.
void DAP_ServePending();

// Returns the session's state to that of process start (the fuzz target).
void DAP_ResetSession();

// --- the stdio transport -----------------------------------------------------

// progstool debug --dap [--source-dir DIR] [LIMITS], its options read by
// TOOL_DebugCommand: the session over standard input and output with the
// limits [given].
int TOOL_DebugAdapter(const TOOL_Limits& given);
