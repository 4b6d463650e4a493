// tools/text/asm_write.cpp: the bytes of the file progstool asm writes: the
// sections laid out, the header, every record, then the raw bytes over them.
#include <algorithm>
#include <cstring>

#include "tools/text/asm.h"

namespace {

// Copies [count] records [items] to byte [at] of [out], which is large enough.
template <typename T>
void Put(std::vector<uint8_t>& out, int64_t at, const T* items, size_t count) {
    size_t bytes = count * sizeof(T);
    if (bytes) memcpy(out.data() + at, items, bytes);
}

// The line to blame when section [s] ends beyond the largest file: its own
// .place, else the nearest .place before it, else (the globals) the line that
// made the globals block as long as it is.
int BlameLine(const AsmImage& image, int s) {
    for (int k = s; k >= 0; k--)
        if (image.placed[k] >= 0) return image.placed_line[k];
    return s == SECTION_GLOBALS ? as.globals_line : 0;
}

}  // namespace

std::vector<uint8_t> ASM_BuildFile(const AsmImage& image) {
    int64_t words = image.globals_words >= 0 ? std::max(image.globals_words, image.laid_out_end)
                                             : std::max<int64_t>(GLOBAL_SYSTEM_WORDS, image.globals_end);
    const int64_t count[SECTION_COUNT] = {static_cast<int64_t>(image.strings.size()),
                                          static_cast<int64_t>(image.statements.size()),
                                          static_cast<int64_t>(image.functions.size()),
                                          static_cast<int64_t>(image.globaldefs.size()),
                                          static_cast<int64_t>(image.fielddefs.size()),
                                          words};
    int64_t size[SECTION_COUNT], offset[SECTION_COUNT];
    for (int s = 0; s < SECTION_COUNT; s++) size[s] = count[s] * pr_sections[s].record_bytes;
    ASM_Layout(size, image.placed, offset);
    int64_t end = sizeof(ProgsHeader);
    for (int s = 0; s < SECTION_COUNT; s++) {
        if (offset[s] + size[s] > as.max_file_bytes) {
            as.line = BlameLine(image, s);
            std::string where = as.line > 0 ? "" : as.path + ": ";
            std::string message = "the " + std::string(pr_sections[s].title) + " would end at byte " +
                                  std::to_string(offset[s] + size[s]) + ", beyond the largest program file (" +
                                  std::to_string(as.max_file_bytes) + " bytes)";
            if (as.line > 0) ASM_Fail("%s", message.c_str());
            throw AsmError{where + message};
        }
        end = std::max(end, offset[s] + size[s]);
    }
    for (const AsmBytes& b : image.raw_bytes) end = std::max<int64_t>(end, b.offset + static_cast<int64_t>(b.data.size()));
    if (image.file_size >= 0) end = std::max(end, image.file_size);

    int32_t header[PROGS_HEADER_WORDS];
    PR_DefaultHeader(header, offset, count, static_cast<int32_t>(image.field_end));
    for (const auto& [word, value] : image.header_override) header[word] = static_cast<int32_t>(value);

    std::vector<uint8_t> out(end, 0);
    Put(out, 0, header, PROGS_HEADER_WORDS);
    Put(out, offset[SECTION_STRINGS], image.strings.data(), image.strings.size());
    Put(out, offset[SECTION_STATEMENTS], image.statements.data(), image.statements.size());
    Put(out, offset[SECTION_FUNCTIONS], image.functions.data(), image.functions.size());
    Put(out, offset[SECTION_GLOBALDEFS], image.globaldefs.data(), image.globaldefs.size());
    Put(out, offset[SECTION_FIELDDEFS], image.fielddefs.data(), image.fielddefs.size());
    // The globals block: zeros over whatever it overlaps, then the words written.
    if (size[SECTION_GLOBALS]) memset(out.data() + offset[SECTION_GLOBALS], 0, size[SECTION_GLOBALS]);
    for (const auto& [index, word] : image.globals)
        if (index < words) Put(out, offset[SECTION_GLOBALS] + 4 * index, &word, 1);
    for (const AsmBytes& b : image.raw_bytes) Put(out, b.offset, b.data.data(), b.data.size());
    if (image.file_size >= 0) out.resize(image.file_size);
    return out;
}
