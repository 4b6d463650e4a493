// tools/debug/dap_protocol.cpp: the protocol's framing: Content-Length
// headers cut the input into JSON bodies, and messages go out the same way.
#include <cctype>
#include <cstring>
#include <string>

#include "tools/debug/dap.h"

// Appends the bytes; a body being skipped takes them first.
void DAP_Feed(DAP_Framer* framer, const char* data, size_t size) {
    if (framer->discard > 0) {
        size_t skip = framer->discard < size ? static_cast<size_t>(framer->discard) : size;
        framer->discard -= skip;
        data += skip;
        size -= skip;
    }
    framer->buffer.append(data, size);
}

namespace {

// [text] without blanks at either end.
std::string Trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// Reads the header [header] (its lines without the empty one): fills
// [size] from Content-Length; false with [why] when it has none or a bad one.
bool ReadHeader(const std::string& header, uint64_t* size, std::string* why) {
    bool found = false;
    size_t at = 0;
    while (at <= header.size()) {
        size_t end = header.find("\r\n", at);
        if (end == std::string::npos) end = header.size();
        std::string line = header.substr(at, end - at);
        at = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            *why = "malformed message: a header line without ':'";
            return false;
        }
        std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        std::string lower;
        for (char c : name) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (lower != "content-length") continue;  // other fields (Content-Type) are allowed and ignored
        if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos) {
            *why = "malformed message: Content-Length '" + value.substr(0, 40) + "' is not a byte count";
            return false;
        }
        *size = std::stoull(value);
        found = true;
    }
    if (!found) *why = "malformed message: a header without Content-Length";
    return found;
}

}  // namespace

// The next body or refusal. A header is the bytes up to the first empty
// line; one longer than DAP_MAX_HEADER_BYTES is refused and dropped, and a
// body larger than DAP_MAX_BODY_BYTES is refused and skipped, so that the
// input never grows the buffer without bound and the next message is read.
DAP_FrameKind DAP_NextFrame(DAP_Framer* framer, std::string* text) {
    std::string& buffer = framer->buffer;
    if (framer->in_body) {
        if (buffer.size() < framer->body_size) return FRAME_NONE;
        *text = buffer.substr(0, static_cast<size_t>(framer->body_size));
        buffer.erase(0, static_cast<size_t>(framer->body_size));
        framer->in_body = false;
        return FRAME_BODY;
    }
    // Blank lines between messages are passed over.
    size_t lead = 0;
    while (lead < buffer.size() && (buffer[lead] == '\r' || buffer[lead] == '\n')) lead++;
    buffer.erase(0, lead);
    size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos || end > DAP_MAX_HEADER_BYTES) {
        if (end == std::string::npos && buffer.size() <= DAP_MAX_HEADER_BYTES + 3) return FRAME_NONE;
        buffer.clear();
        *text = "malformed message: a header longer than " + std::to_string(DAP_MAX_HEADER_BYTES) + " bytes";
        return FRAME_ERROR;
    }
    std::string header = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    uint64_t size = 0;
    if (!ReadHeader(header, &size, text)) return FRAME_ERROR;
    if (size > DAP_MAX_BODY_BYTES) {
        // Skipped as it comes.
        uint64_t here = size < buffer.size() ? size : buffer.size();
        buffer.erase(0, static_cast<size_t>(here));
        framer->discard = size - here;
        *text = "malformed message: a body of " + std::to_string(size) + " bytes is larger than the limit of " +
                std::to_string(DAP_MAX_BODY_BYTES);
        return FRAME_ERROR;
    }
    framer->in_body = true;
    framer->body_size = size;
    return DAP_NextFrame(framer, text);
}

// A body is a JSON object: anything else is refused with the reason, and
// the seq and command that can be read from it go with the refusal.
void DAP_ParseBody(const std::string& body, DAP_Incoming* in) {
    nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        in->kind = DAP_Incoming::MALFORMED;
        in->error = "malformed message: the body is not JSON";
        return;
    }
    if (!message.is_object()) {
        in->kind = DAP_Incoming::MALFORMED;
        in->error = "malformed message: the body is not a JSON object";
        return;
    }
    auto seq = message.find("seq");
    if (seq != message.end() && seq->is_number_integer()) in->seq = seq->get<int64_t>();
    auto command = message.find("command");
    if (command != message.end() && command->is_string()) in->command = command->get<std::string>();
    auto type = message.find("type");
    if (seq == message.end() || !seq->is_number_integer()) {
        in->kind = DAP_Incoming::MALFORMED;
        in->error = "malformed message: 'seq' is missing or not an integer";
        return;
    }
    if (type == message.end() || !type->is_string()) {
        in->kind = DAP_Incoming::MALFORMED;
        in->error = "malformed message: 'type' is missing or not a string";
        return;
    }
    in->kind = DAP_Incoming::MESSAGE;
    in->message = std::move(message);
}

// Content-Length counts the bytes of the JSON text; bytes of the program's
// output that are not UTF-8 are replaced, so the text is always valid.
std::string DAP_Frame(const nlohmann::json& message) {
    std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
