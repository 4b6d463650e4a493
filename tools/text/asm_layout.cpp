// tools/text/asm_layout.cpp: where progstool asm puts things: texts in the
// string block, global words of declarations, frames and constants.
//
// The automatic layout takes words behind everything laid out before and
// passes by every held word: the words an explicit placement (#N,
// .globaldef #N, .value #N) gives anywhere in the text, and in a text with
// .explicit also the words its operands name by number, since such a text
// (dis output) may use words that no definition names.
#include <cstdio>

#include "tools/text/asm.h"

namespace {

// Words the automatic layout may use: as many as 16-bit operands reach.
constexpr int64_t ADDRESSABLE_WORDS = 65536;

// "global word #N" or "global words #N to #M" for messages.
std::string Words(int64_t at, int64_t words) {
    if (words == 1) return "global word #" + std::to_string(at);
    return "global words #" + std::to_string(at) + " to #" + std::to_string(at + words - 1);
}

}  // namespace

int32_t ASM_Intern(const std::string& text) {
    auto found = img.text_refs.find(text);
    if (found != img.text_refs.end()) return found->second;
    int32_t ref = static_cast<int32_t>(img.strings.size());
    img.strings += text;
    img.strings += '\0';
    img.text_refs.emplace(text, ref);
    return ref;
}

void ASM_IndexStrings() {
    img.text_refs.clear();
    size_t start = 0;
    for (size_t i = 0; i < img.strings.size(); i++) {
        if (img.strings[i] != '\0') continue;
        img.text_refs.emplace(img.strings.substr(start, i - start), static_cast<int32_t>(start));
        start = i + 1;
    }
}

void ASM_WriteWord(int64_t index, uint32_t word) {
    int64_t limit = std::max(img.globals_words, img.laid_out_end);
    if (img.globals_words >= 0 && index >= limit)
        ASM_Fail("expected global words below #%lld (.globals), found a value for #%lld",
                 static_cast<long long>(limit), static_cast<long long>(index));
    if (static_cast<int64_t>(sizeof(ProgsHeader)) + 4 * (index + 1) > as.max_file_bytes)
        ASM_Fail("global word #%lld lies beyond the largest program file (%lld bytes)", static_cast<long long>(index),
                 static_cast<long long>(as.max_file_bytes));
    img.globals[index] = word;
    if (index + 1 > img.globals_end) {
        img.globals_end = index + 1;
        as.globals_line = as.line;
    }
}

void ASM_Hold(int64_t at, int64_t words) {
    for (int64_t k = at; k < at + words && k < ADDRESSABLE_WORDS; k++) {
        if (k < 0) continue;
        if (static_cast<size_t>(k) >= as.held.size()) as.held.resize(k + 1, false);
        as.held[k] = true;
    }
}

void ASM_PlaceExplicitly(int64_t at, int64_t words, const std::string& by, bool valued) {
    ASM_Hold(at, words);
    if (as.collecting) return;
    for (int64_t k = at; k < at + words; k++) {
        auto found = as.placed_words.find(k);
        if (found == as.placed_words.end()) {
            as.placed_words[k] = {by, as.line, valued};
            continue;
        }
        if (valued && found->second.valued)
            ASM_Fail("%s gives global word #%lld a value, and so does %s on line %d", by.c_str(),
                     static_cast<long long>(k), found->second.by.c_str(), found->second.line);
        if (valued) found->second = {by, as.line, valued};
    }
}

int64_t ASM_Allocate(int64_t words) {
    int64_t at = as.cursor;
    for (int64_t k = at; k < at + words; k++)
        if (static_cast<size_t>(k) < as.held.size() && as.held[k]) at = k + 1;  // start again behind it
    if (at + words > ADDRESSABLE_WORDS)
        ASM_Fail("the globals no longer fit the 65536 words that operands can address");
    as.cursor = at + words;  // the cursor only grows, so laid-out words are never taken twice
    img.laid_out_end = std::max(img.laid_out_end, at + words);
    if (at + words > img.globals_end) {
        img.globals_end = at + words;
        as.globals_line = as.line;
    }
    return at;
}

int64_t ASM_AllocateInFrame(int64_t words) {
    if (as.frame_limit < 0) return ASM_Allocate(words);
    int64_t at = as.frame_next;
    as.frame_next += words;
    if (as.frame_next > as.frame_limit) {  // the first reading found a smaller frame: cannot happen
        std::string what = Words(at, words);
        ASM_Fail("internal: %s lie outside the function's frame", what.c_str());
    }
    return at;
}

void ASM_AddGlobalDef(uint16_t type, int64_t offset, int32_t name_ref) {
    img.globaldefs.push_back({type, static_cast<uint16_t>(offset), name_ref});
}

int64_t ASM_ConstantGlobal(const Value& v) {
    char key[64];
    snprintf(key, sizeof key, "%u:%d:%08x:%08x:%08x", v.const_type, v.words, v.w[0], v.w[1], v.w[2]);
    auto found = as.constants.find(key);
    if (found != as.constants.end()) return found->second;
    int64_t at = ASM_Allocate(v.words);
    ASM_AddGlobalDef(v.const_type, at, ASM_Intern(TOOL_CONSTANT_NAME));
    for (int k = 0; k < v.words; k++) ASM_WriteWord(at + k, v.w[k]);
    as.constants.emplace(key, at);
    return at;
}
