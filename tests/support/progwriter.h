// tests/support/progwriter.h: builds program files for tests, well-formed or
// broken on purpose, so that a test reads as the file it describes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "progs/pr_format.h"

struct ProgramWriter {
    std::vector<Statement> statements;
    std::vector<Definition> globaldefs;
    std::vector<Definition> fielddefs;
    std::vector<FunctionRecord> functions;
    std::string strings = std::string(1, '\0');  // offset 0 is the empty text
    std::vector<PR_Word> globals = std::vector<PR_Word>(64);
    int32_t entity_field_words = 0;
    std::map<int, int32_t> header_override;  // header word index -> value written instead

    ProgramWriter();  // function 0 is the null function, as compilers write it

    int32_t String(const std::string& text);  // appends a text, returns its reference
    int Op(uint16_t op, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0);  // returns its index
    // Adds a compiled function starting at the next statement; returns its index.
    int32_t Function(const std::string& name, int32_t frame_start = 0, int32_t frame_words = 0,
                     std::vector<uint8_t> param_words = {});
    int32_t Builtin(const std::string& name, int32_t number);
    void GlobalDef(uint16_t type, uint16_t offset, const std::string& name);
    void FieldDef(uint16_t type, uint16_t offset, const std::string& name);
    void SetFloat(int index, float v);
    void SetInt(int index, int32_t v);
    void Main(int32_t function) { SetInt(41, function); }

    // Layout as compilers write it: header, strings, statements, functions,
    // global definitions, field definitions, globals.
    std::vector<uint8_t> Build() const;
    void Write(const std::string& path) const;
};
