// progstool asm: the errors it reports, the layout of the convenient form and
// the bytes the explicit forms write.
#include <gtest/gtest.h>

#include <tuple>

#include "progs/progdefs.h"
#include "support/case_names.h"
#include "test_asm_fixture.h"

namespace {

// Runs the assembler on small source texts and checks what comes back through Assemble: the exit
// status, the error text, whether an output was written, and the bytes. Error cases sit in one
// table that a single parameterized test walks, while the other tests read the finished bytes
// through the header words, which give the place and count of the sections. Successful runs are
// asserted before bytes are read, because the readers index straight into them. Expected numbers
// depend on the form: without .explicit a DONE is put in as statement 0 and a null function as
// function 0, so source statements count from 1; with .explicit they count from 0.
struct ErrorCase {
    // Becomes the last part of the test's name through CaseName, so it must be unique in the table
    // and made of letters, digits and underscores only; GoogleTest rejects other names when the
    // suite is instantiated.
    const char* name;
    // A hex escape in a C++ literal runs on for as long as hex digits follow. A case whose control
    // byte stands before a character such as 3 or b therefore closes the literal and opens a new
    // one, as in "\x7f" "3"; joined up, the escape would take in the next character.
    const char* source;
    const char* message;  // the whole standard error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Without it a parameter is printed as its raw bytes, which here are pointer values
// that can change from run to run.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Parameters are copied into the suite, which is fine for ErrorCase because its pointers lead to
// string literals that live as long as the process.
class AsmErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// One body serves the whole table, so a new error needs only a new row. The checks are EXPECT
// rather than ASSERT, so a wrong message still lets the check on the output run.
TEST_P(AsmErrorTest, NamesFileLineAndWhatWasExpected) {
    const ErrorCase& c = GetParam();
    // The name given here is the prefix of the expected messages; changing it means changing the
    // table as well.
    AsmResult r = Assemble(c.source, "e.pasm");
    EXPECT_EQ(r.status, 1);
    // The whole text is compared, newline included, so a second diagnostic after the first one
    // fails the case. Stray control bytes also carry a column: in "STORE_F\x01" seven letters
    // precede the byte, which gives e.pasm:1:8.
    EXPECT_EQ(r.errors, c.message);
    EXPECT_FALSE(r.written);
}

// Some limits follow from arithmetic. A file ends by byte 2147483647 and its header takes 60, so
// (2147483647 - 60) / 4 leaves room for 536870896 global words, the last being #536870895. A
// vector needs two more words after its first, hence #536870893. Globals placed at 2147483000 with
// 1000 words end at 2147483000 + 4000 = 2147487000. GOTO @40000 is statement 1, so its offset is
// 40000 - 1 = 39999, above the 32767 that a signed 16-bit operand holds.
INSTANTIATE_TEST_SUITE_P(
    Errors, AsmErrorTest,
    ::testing::Values(
        ErrorCase{"unknown_opcode", "\n.function main\n    FROB #1\n.end\n",
                  "e.pasm:3: expected an opcode name or a directive, found 'FROB'\n"},
        ErrorCase{"missing_operand", ".function main\n    ADD_F #1, #2\n.end\n",
                  "e.pasm:2: expected operand c of ADD_F (a global)\n"},
        ErrorCase{"missing_branch", ".function main\n    IF #1\n.end\n",
                  "e.pasm:2: expected operand b of IF (a branch target)\n"},
        ErrorCase{"four_operands", "STORE_F #1, #2, #3, #4\n", "e.pasm:1: expected at most three operands, found '#4'\n"},
        ErrorCase{"undefined_name", ".function main\n    STORE_F nothing, #2\n.end\n",
                  "e.pasm:2: expected a global, found 'nothing', which names none\n"},
        ErrorCase{"undefined_label", ".function main\n    GOTO nowhere\n.end\n",
                  "e.pasm:2: expected a label, found 'nowhere', which no label of this function or file names\n"},
        ErrorCase{"label_of_other_function", ".function f\nhere: DONE\n.end\n.function main\n    GOTO here\n.end\n",
                  "e.pasm:5: expected a label, found 'here', which no label of this function or file names\n"},
        ErrorCase{"label_with_offset", ".function main\nhere:\n    GOTO here+1\n    DONE\n.end\n",
                  "e.pasm:3: expected a branch target (a label, +N, -N or @N), found 'here+1'\n"},
        ErrorCase{"label_twice", "a: DONE\na: DONE\n", "e.pasm:2: label 'a' is defined twice\n"},
        ErrorCase{"global_twice", ".global float x\n.global vector x\n", "e.pasm:2: 'x' is declared twice\n"},
        ErrorCase{"function_twice", ".function f\n.end\n.builtin f 3\n", "e.pasm:3: function 'f' is declared twice\n"},
        ErrorCase{"branch_too_far", "GOTO @40000\n", "e.pasm:1: branch offset 39999 does not fit 16 bits\n"},
        ErrorCase{"index_too_large", "STORE_F #65536, #1\n",
                  "e.pasm:1: expected a global index from #0 to #65535, found '#65536'\n"},
        ErrorCase{"wrong_annotation", "STORE_F #4(PARM1), #1\n",
                  "e.pasm:1: expected the name of global #4 inside '( )', found 'PARM1'\n"},
        ErrorCase{"open_text", ".global string s = \"abc\n", "e.pasm:1: expected a closing '\"' of the text literal\n"},
        ErrorCase{"bad_escape", ".global string s = \"a\\qb\"\n",
                  "e.pasm:1: expected one of \\n \\t \\r \\0 \\\\ \\\" \\' \\xHH, found '\\q'\n"},
        ErrorCase{"short_vector", ".global vector v = '1 2'\n",
                  "e.pasm:1: expected three components in the vector literal '1 2'\n"},
        ErrorCase{"float_for_entity", ".global entity e = 1.5\n",
                  "e.pasm:1: expected a value of type entity (a number is a float; raw words are int:N), found '1.5'\n"},
        ErrorCase{"number_for_vector", ".global vector v = 1\n",
                  "e.pasm:1: expected a vector literal such as '1 2 3', found '1'\n"},
        ErrorCase{"unknown_function_value", ".global function f = nosuch\n",
                  "e.pasm:1: expected a function name, found 'nosuch'\n"},
        ErrorCase{"text_for_float", ".global float x = \"a\"\n",
                  "e.pasm:1: expected a value of type float, found a text literal\n"},
        ErrorCase{"vector_for_float", ".global float x = '1 2 3'\n",
                  "e.pasm:1: expected a value of type float, found a vector literal\n"},
        ErrorCase{"void_is_no_value_type", ".value #50 void 3\n",
                  "e.pasm:1: expected a value (a number, '1 2 3', \"text\", str:N, int:N, bits:0x..., or a function or "
                  "field name), found 'void'\n"},
        ErrorCase{"unknown_type", ".global int x\n",
                  "e.pasm:1: expected a type (void, string, float, vector, entity, field, function, pointer or a "
                  "number), found 'int'\n"},
        ErrorCase{"local_outside", ".local float t\n", "e.pasm:1: expected .local inside a .function\n"},
        ErrorCase{"open_function", ".function main\n    DONE\n",
                  "e.pasm:2: expected .end of the function before the end of the file\n"},
        ErrorCase{"global_in_function", ".function main\n.global float x\n.end\n",
                  "e.pasm:2: expected .end of the function before .global\n"},
        ErrorCase{"end_outside", ".end\n", "e.pasm:1: expected .function before .end\n"},
        ErrorCase{"nine_parameters",
                  ".function f(float a, float b, float c, float d, float e, float f, float g, float h, float i)\n.end\n",
                  "e.pasm:1: expected at most 8 parameters\n"},
        ErrorCase{"late_explicit", ".global float x\n.explicit\n",
                  "e.pasm:2: expected .explicit before any declaration or statement\n"},
        ErrorCase{"late_strings", "DONE\n.strings\n.end\n",
                  "e.pasm:2: expected .strings before any declaration or statement, and only once\n"},
        ErrorCase{"open_strings", ".strings\n\"a\"\n", "e.pasm:2: expected .end of the .strings block\n"},
        ErrorCase{"header_name", ".header versoin 7\n",
                  "e.pasm:1: expected a header word name such as version or statement_count, found 'versoin'\n"},
        ErrorCase{"header_value", ".header version seven\n",
                  "e.pasm:1: expected the header word's value, found 'seven'\n"},
        ErrorCase{"place_section", ".place code 100\n",
                  "e.pasm:1: expected a section (strings, statements, functions, globaldefs, fielddefs, globals), "
                  "found 'code'\n"},
        ErrorCase{"place_trailing", ".place strings 100 7\n", "e.pasm:1: expected the end of the line, found '7'\n"},
        ErrorCase{"value_beyond_globals", ".globals 50\n.value #50 1\n",
                  "e.pasm:2: expected global words below #50 (.globals), found a value for #50\n"},
        ErrorCase{"bad_byte", ".bytes 60 0g\n", "e.pasm:1: expected a byte as two hex digits, found '0g'\n"},
        ErrorCase{"start_unknown", ".start go\n", "e.pasm:1: expected the name of a function after .start, found 'go'\n"},
        ErrorCase{"unknown_directive", ".frobnicate\n",
                  "e.pasm:1: expected a directive (.global, .function, .builtin, .field, ...), found '.frobnicate'\n"},
        ErrorCase{"function_field", ".funcdef entry=3\n",
                  "e.pasm:1: expected a function field (entry_statement, frame_start, frame_words, profile_count, "
                  "name, source_file, param_count, param_words), found 'entry'\n"},
        // Bytes the text form never holds outside a text literal.
        ErrorCase{"control_byte", "STORE_F\x01 #1, #2\n", "e.pasm:1:8: unexpected byte 0x01\n"},
        ErrorCase{"control_byte_in_vector", ".global vector v = '1 2\x7f" "3'\n", "e.pasm:1:24: unexpected byte 0x7f\n"},
        // Numbers out of range: refused with their line, before anything is allocated.
        ErrorCase{"float_overflow", ".function main\n    STORE_F 1e39, PARM0\n    DONE\n.end\n",
                  "e.pasm:2: 1e39 is beyond the largest float (about 3.4e38); infinity is written bits:0x7f800000\n"},
        ErrorCase{"float_underflow", "STORE_F 1e-60, PARM0\n", "e.pasm:1: 1e-60 is too small for a float: it would become 0\n"},
        ErrorCase{"vector_overflow", ".global vector v = '1 -1e39 3'\n",
                  "e.pasm:1: -1e39 is beyond the largest float (about 3.4e38); infinity is written bits:0x7f800000\n"},
        ErrorCase{"builtin_wraps", ".builtin b 4294967295\n",
                  "e.pasm:1: expected the builtin's number from 1 to 2147483647, found 4294967295\n"},
        ErrorCase{"builtin_zero", ".builtin b 0\n",
                  "e.pasm:1: expected the builtin's number from 1 to 2147483647, found 0\n"},
        ErrorCase{"value_past_any_file", ".value #536870910 1\n",
                  "e.pasm:1: expected a global word from #0 to #536870895, found #536870910\n"},
        ErrorCase{"vector_value_past_any_file", ".value #536870895 '1 2 3'\n",
                  "e.pasm:1: expected a vector's words at #536870893 at most, found #536870895\n"},
        ErrorCase{"globals_end_blamed_on_the_furthest_value",
                  ".global string s = \"abcdefgh\"\n.value #536870895 1\n",
                  "e.pasm:2: the globals would end at byte 2147483708, beyond the largest program file (2147483647 "
                  "bytes)\n"},
        ErrorCase{"globals_past_any_file", ".globals 536870897\n",
                  "e.pasm:1: expected a word count from 0 to 536870896, found 536870897\n"},
        ErrorCase{"bytes_past_any_file", ".bytes 2147483647 00\n",
                  "e.pasm:1: the bytes end at byte 2147483648, beyond the largest program file (2147483647 bytes)\n"},
        ErrorCase{"placed_past_any_file", ".place globals 2147483000\n.globals 1000\n",
                  "e.pasm:1: the globals would end at byte 2147487000, beyond the largest program file (2147483647 "
                  "bytes)\n"},
        ErrorCase{"place_offset", ".place strings 2147483648\n",
                  "e.pasm:1: expected a byte offset from 0 to 2147483647, found 2147483648\n"},
        // Two explicit placements that both give one word a value.
        ErrorCase{"two_values", ".global float a #50 = 1\n.global float b #50 = 2\n",
                  "e.pasm:2: 'b' gives global word #50 a value, and so does 'a' on line 1\n"},
        ErrorCase{"three_on_a_word_two_values", ".global float a #50\n.global float b #50 = 1\n.global float c #50 = 2\n",
                  "e.pasm:3: 'c' gives global word #50 a value, and so does 'b' on line 2\n"},
        ErrorCase{"definition_and_value", ".globaldef float #60 \"x\" = 1\n.value #60 2\n",
                  "e.pasm:2: .value gives global word #60 a value, and so does 'x' on line 1\n"},
        ErrorCase{"vector_and_value", ".global vector v #60 = '1 2 3'\n\n.value #62 2\n",
                  "e.pasm:3: .value gives global word #62 a value, and so does 'v' on line 1\n"},
        // Paths no other test reaches.
        ErrorCase{"field_twice", ".field float f\n.field vector f\n", "e.pasm:2: field 'f' is declared twice\n"},
        ErrorCase{"hex_one_digit", ".global string s = \"\\x4\"\n", "e.pasm:1: expected two hex digits after '\\x'\n"},
        ErrorCase{"hex_at_line_end", ".global string s = \"\\x4\n", "e.pasm:1: expected two hex digits after '\\x'\n"},
        ErrorCase{"lone_backslash", ".global string s = \"abc\\\n", "e.pasm:1: expected a character after '\\'\n"},
        ErrorCase{"unexpected_rparen", "STORE_F #1, )\n", "e.pasm:1: expected an operand, found ')'\n"},
        ErrorCase{"entry_label_undefined", "\n.builtin p 8\n.function main entry_statement=nowhere\n    DONE\n.end\n",
                  "e.pasm:3: expected a label for entry_statement, found 'nowhere'\n"},
        // Each malformed line with its own reason.
        ErrorCase{"vector_component", ".global vector v = '1 x 3'\n",
                  "e.pasm:1: expected a number or bits:0x... as vector component, found 'x'\n"},
        ErrorCase{"escape_control_byte", ".global string s = \"a\\\x01" "b\"\n",
                  "e.pasm:1: expected one of \\n \\t \\r \\0 \\\\ \\\" \\' \\xHH, found '\\' and byte 0x01\n"},
        ErrorCase{"vector_open", ".global vector v = '1 2 3\n",
                  "e.pasm:1: expected a closing \"'\" of the vector literal\n"},
        ErrorCase{"word_past_32_bits", ".explicit\n.funcdef frame_start=4294967296\n",
                  "e.pasm:2: expected a global word number within 32 bits, found 4294967296\n"},
        ErrorCase{"position_without_hash", ".explicit\n.globaldef float 30 \"x\"\n",
                  "e.pasm:2: expected the global's first word as #N, found '30'\n"},
        ErrorCase{"void_value_type", ".global void x\n",
                  "e.pasm:1: expected a value type other than void\n"},
        ErrorCase{"value_missing", ".global float x =\n",
                  "e.pasm:1: expected a value, found the end of the line\n"},
        ErrorCase{"value_not_a_word", ".global float x = (\n",
                  "e.pasm:1: expected a value, found '('\n"},
        ErrorCase{"value_unknown", ".global float x = nosuch\n",
                  "e.pasm:1: expected a value (a number, '1 2 3', \"text\", str:N, int:N, bits:0x..., or a function or "
                  "field name), found 'nosuch'\n"},
        ErrorCase{"operand_missing", "STORE_F #1,\n",
                  "e.pasm:1: expected an operand, found the end of the line\n"},
        ErrorCase{"annotation_without_name", "STORE_F #1(, #2\n",
                  "e.pasm:1: expected a name inside '( )', found ','\n"},
        ErrorCase{"annotation_unclosed", "STORE_F #1(PARM0 x, #2\n",
                  "e.pasm:1: expected ')' after the name, found 'x'\n"},
        ErrorCase{"at_without_number", "GOTO @x\n",
                  "e.pasm:1: expected a statement number after '@', found '@x'\n"},
        ErrorCase{"line_of_punctuation", "( DONE\n",
                  "e.pasm:1: expected a statement, a label or a directive, found '('\n"},
        ErrorCase{"branch_target_text", "IF #1, \"x\"\n",
                  "e.pasm:1: expected a branch target (a label, +N, -N or @N)\n"},
        ErrorCase{"global_as_statement_number", "STORE_F @3, #1\n",
                  "e.pasm:1: expected a global, found a statement number\n"},
        ErrorCase{"field_value_unknown", ".global field f = nosuch\n",
                  "e.pasm:1: expected a field name, found 'nosuch'\n"},
        ErrorCase{"funcdef_field_without_value", ".explicit\n.funcdef name\n",
                  "e.pasm:2: expected '=' after name\n"},
        ErrorCase{"entry_neither_label_nor_number", ".explicit\n.funcdef entry_statement=@3\n",
                  "e.pasm:2: expected a label or a number, found '@3'\n"},
        ErrorCase{"nine_parameter_words", ".explicit\n.funcdef param_words=1,1,1,1,1,1,1,1,1\n",
                  "e.pasm:2: expected at most 8 parameter word counts\n"},
        ErrorCase{"parameter_separator", ".function f(float a float b)\n.end\n",
                  "e.pasm:1: expected ',' or ')' after a parameter, found 'float'\n"},
        ErrorCase{"strings_entry_not_text", ".explicit\n.strings\nabc\n.end\n",
                  "e.pasm:3: expected a text literal, raw \"...\" or .end, found 'abc'\n"},
        ErrorCase{"opcode_number_too_large", "op:70000 #1\n",
                  "e.pasm:1: expected an opcode number from 0 to 65535 after 'op:', found 'op:70000'\n"},
        ErrorCase{"source_not_text", ".source x\n",
                  "e.pasm:1: expected a text literal, found 'x'\n"},
        // Words left over behind a directive, and a number where a name must be a text.
        ErrorCase{"globals_extra_word", ".explicit\n.globals 40 junk\n",
                  "e.pasm:2: expected the end of the line, found 'junk'\n"},
        ErrorCase{"value_extra_word", ".value #60 2 3\n", "e.pasm:1: expected the end of the line, found '3'\n"},
        ErrorCase{"global_word_past_16_bits", ".global float g #65536\n",
                  "e.pasm:1: expected the global's first word from #0 to #65535, found #65536\n"},
        ErrorCase{"fielddef_extra_word", ".explicit\n.fielddef float #3 \"f\" junk\n",
                  "e.pasm:2: expected the end of the line, found 'junk'\n"},
        ErrorCase{"globaldef_name_number", ".explicit\n.globaldef float #30 5\n",
                  "e.pasm:2: expected the definition's name as a text literal or str:N, found '5'\n"},
        ErrorCase{"funcdef_name_number", ".explicit\n.funcdef name=5\n",
                  "e.pasm:2: expected the function's name as a text literal or str:N, found '5'\n"},
        ErrorCase{"current_entity_elsewhere", "STORE_F #29(current_entity), #1\n",
                  "e.pasm:1: expected the name of global #29 inside '( )', found 'current_entity'\n"}), CaseName());

// A failed assembly touches no file: an older OUT stays as it was.
TEST(AsmErrors, FailedAssemblyLeavesAnEarlierOutputAsItWas) {
    // Runs the tool directly instead of through Assemble, because the test needs control over what
    // lies at the output path before the run.
    std::string in = TempPath("stale.pasm"), out = TempPath("stale.dat");
    // The old output must exist before the run. A tool that opened its output first and checked
    // the source later would leave it truncated, and the comparison at the end would see that.
    WriteText(out, "an older program");
    WriteText(in, ".function main\n    ADD_F\n.end\n");
    std::string errors;
    EXPECT_EQ(RunForErrors(std::string(PROGSTOOL_BIN) + " asm " + in + " -o " + out, &errors), 1);
    // These are the 16 characters written above, compared byte for byte, so a truncated, replaced
    // or appended file fails alike.
    EXPECT_EQ(ReadBytes(out), std::vector<uint8_t>({'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'}));
}

// Nothing in this test creates absent.pasm, so reading it must fail. Both paths lie in the
// temporary folder, and the shell runs the command as it does for a real source.
TEST(AsmErrors, MissingSourceIsAnError) {
    std::string errors;
    EXPECT_EQ(RunForErrors(std::string(PROGSTOOL_BIN) + " asm " + TempPath("absent.pasm") + " -o " +
                               TempPath("absent.dat"),
                           &errors),
              1);
    // Only a fragment is looked for. The temporary folder gets a random name in each process, so a
    // message that quoted the path could not be matched as a fixed text.
    EXPECT_NE(errors.find("cannot read"), std::string::npos) << errors;
}

// The convenient form lays a file out as compilers do.
TEST(AsmLayout, ConvenientFormWritesTheConventionalFile) {
    // The numbers checked below come from this order: statement 0 is the added DONE, the two ADD_F
    // are 1 and 2, STORE_S is 3 and CALL1 is 4; function 0 is the null function, print is 1 and
    // main is 2. Inserting a line shifts them.
    AsmResult r = Assemble(
        ".builtin print 8\n"
        ".global float x = 1.5\n"
        ".function main\n"
        "    ADD_F x, 1.5, x\n"
        "    ADD_F x, 2, x\n"
        "    STORE_S \"hi\", PARM0\n"
        "    CALL1 print\n"
        "    DONE\n"
        ".end\n",
        "layout.pasm");
    // A failed run must stop the test here, with the assembler's own message shown, since the
    // reads below index into the bytes without a check of their own.
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::vector<uint8_t>& f = r.bytes;
    // Written as plain numbers, not as PROGS_VERSION and SYSTEM_VARS_CRC, so the test pins the
    // values in the file even if a constant is edited.
    EXPECT_EQ(HeaderWord(f, 0), 6);
    EXPECT_EQ(HeaderWord(f, 1), 41330);
    // header, strings, statements, functions, global definitions, field definitions, globals
    EXPECT_EQ(HeaderWord(f, 10), 60);
    // From here each section must begin exactly where the one before it ends: its offset is the
    // previous offset plus the count times the record size, 8 bytes for a statement, 36 for a
    // function and 8 for a definition. Header word 11 is the string block's size in bytes, so it
    // is added as it stands.
    EXPECT_EQ(HeaderWord(f, 2), 60 + HeaderWord(f, 11));
    EXPECT_EQ(HeaderWord(f, 8), HeaderWord(f, 2) + 8 * HeaderWord(f, 3));
    EXPECT_EQ(HeaderWord(f, 4), HeaderWord(f, 8) + 36 * HeaderWord(f, 9));
    EXPECT_EQ(HeaderWord(f, 6), HeaderWord(f, 4) + 8 * HeaderWord(f, 5));
    EXPECT_EQ(HeaderWord(f, 12), HeaderWord(f, 6) + 8 * HeaderWord(f, 7));
    // The globals come last at 4 bytes a word, so their end is the end of the file and nothing may
    // follow them.
    EXPECT_EQ(static_cast<int64_t>(f.size()), HeaderWord(f, 12) + 4 * HeaderWord(f, 13));
    EXPECT_EQ(f[60], 0) << "reference 0 is the empty text";

    Statement s0 = StatementAt(f, 0);
    EXPECT_EQ(s0.op, OP_DONE);
    // The OR of the operands is zero only when each of them is zero, so one check covers the
    // three.
    EXPECT_EQ(s0.a | s0.b | s0.c, 0);
    FunctionRecord null_function = FunctionAt(f, 0), print = FunctionAt(f, 1), main = FunctionAt(f, 2);
    EXPECT_EQ(null_function.entry_statement | null_function.name | null_function.frame_start, 0);
    // A builtin's record holds its number negated as the entry statement: 8 becomes -8.
    EXPECT_EQ(print.entry_statement, -8);
    EXPECT_EQ(TextAt(f, print.name), "print");
    // Main starts at 1 because the added DONE occupies statement 0.
    EXPECT_EQ(main.entry_statement, 1);
    EXPECT_EQ(TextAt(f, main.source_file), "layout.pasm");
    // The source has no .start line, so the function named main is taken as the start function and
    // its index, 2, goes into word 41.
    EXPECT_EQ(static_cast<int32_t>(GlobalWord(f, GLOBAL_MAIN_FUNCTION)), 2);

    // x is the first declared global after the system words; 1.5 is stored once.
    Statement add1 = StatementAt(f, 1), add2 = StatementAt(f, 2);
    EXPECT_EQ(add1.a, 43);  // 42 holds the function print
    // Sharing the word would be wrong because this statement also writes x: 1.5 + 1.5 stores 3
    // there, and a later use of the constant 1.5 would then read 3.
    EXPECT_NE(add1.b, add1.a) << "the constant 1.5 equals x's value but is its own global";
    // 0x3fc00000 is the bit pattern of 1.5: sign 0, exponent 127 for a factor of 1, and the top
    // fraction bit for the half.
    EXPECT_EQ(GlobalWord(f, add1.b), 0x3fc00000u);
    EXPECT_NE(add1.b, add2.b);
    Statement store = StatementAt(f, 3);
    EXPECT_EQ(store.b, GLOBAL_PARM0);
    // The text is reached in two steps: operand a names a global word, and that word holds the
    // reference into the string block. An operand never holds the reference itself.
    EXPECT_EQ(TextAt(f, static_cast<int32_t>(GlobalWord(f, store.a))), "hi");
    // CALL1 also goes through a global: its operand is word 42, and that word holds 1, the
    // function index of print.
    EXPECT_EQ(StatementAt(f, 4).a, 42);
    EXPECT_EQ(GlobalWord(f, 42), 1u);
}

// The statements stand outside a function, and STORE_F 1.5 is statement 1. If two operands a are
// equal, the constants share a word, so the test compares operands first and looks at the stored
// values afterwards.
TEST(AsmLayout, ConstantsAreSharedByValueAndBits) {
    AsmResult r = Assemble(
        "STORE_F 1.5, #1\nSTORE_F 1.50, #1\nSTORE_F -0, #1\nSTORE_F 0, #1\nSTORE_F bits:0x3fc00000, #1\n"
        "STORE_V '1 2 3', #1\nSTORE_V '1 2 3', #1\nSTORE_S \"a\", #1\nSTORE_S \"a\", #1\nSTORE_V '1 5 3', #1\n"
        "STORE_V '1 2 5', #1\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    auto a = [&](int s) { return StatementAt(r.bytes, s).a; };
    EXPECT_EQ(a(1), a(2));
    // The two zeros compare equal as floats, so sharing by float comparison would merge them and
    // lose the sign; sharing has to go by the bits, 0x80000000 against 0.
    EXPECT_NE(a(3), a(4)) << "-0 and 0 differ in their bits";
    EXPECT_EQ(a(5), a(1)) << "bits:0x3fc00000 is 1.5";
    EXPECT_EQ(a(6), a(7));
    EXPECT_EQ(a(8), a(9));
    EXPECT_EQ(GlobalWord(r.bytes, a(3)), 0x80000000u);
    // Each row holds a statement number and the y and z expected there; x is 1 in all three.
    // Statement 6 is '1 2 3', 10 is '1 5 3' and 11 is '1 2 5', so a search that compared only some
    // components would hand one of them the words of another.
    for (auto [s, y, z] : {std::tuple{6, 2.0f, 3.0f}, {10, 5.0f, 3.0f}, {11, 2.0f, 5.0f}}) {
        uint32_t at = static_cast<uint32_t>(a(s));
        float v[3];
        // A vector constant takes three words in a row, and the operand names the first, so
        // component i lies at word at + i.
        for (int i = 0; i < 3; i++) {
            uint32_t bits = GlobalWord(r.bytes, at + i);
            // Copying the bytes reinterprets the word as a float without breaking the aliasing
            // rules, which a pointer cast would do.
            memcpy(&v[i], &bits, 4);
        }
        EXPECT_EQ(v[0], 1.0f) << "statement " << s;
        EXPECT_EQ(v[1], y) << "statement " << s << ": vectors that differ in one component share no words";
        EXPECT_EQ(v[2], z) << "statement " << s;
    }
    // The source declares no names, so definition 0 comes from the first constant, and it shows
    // the name that constants are defined under.
    Definition d = GlobalDefAt(r.bytes, 0);
    EXPECT_EQ(TextAt(r.bytes, d.name), "IMMEDIATE");
}

// A number may start with its point, after a sign or not, and end with it.
TEST(AsmLayout, FloatSpellings) {
    const std::tuple<const char*, float> cases[] = {{".5", 0.5f}, {"-.25", -0.25f}, {"+.75", 0.75f},
                                                    {"5.", 5.0f}, {"1e3", 1000.0f}, {"-2.5e-1", -0.25f}};
    std::string source;
    // Each spelling becomes a line of its own, so the first case is statement 1 and the sixth is
    // statement 6. The check loop below relies on both loops keeping the order of the table.
    for (auto [text, value] : cases) source += "STORE_F " + std::string(text) + ", #1\n";
    AsmResult r = Assemble(source);
    ASSERT_EQ(r.status, 0) << r.errors;
    int s = 1;
    for (auto [text, value] : cases) {
        // The value is looked up through the operand rather than at a fixed global word, since
        // equal constants may share one: -.25 and -2.5e-1 are the same float.
        uint32_t bits = GlobalWord(r.bytes, StatementAt(r.bytes, s++).a);
        float got;
        memcpy(&got, &bits, 4);
        // Exact comparison is right here because each value in the table can be held by a float
        // without rounding.
        EXPECT_EQ(got, value) << text;
    }
}

// Words are handed out in order after word 42: v takes 43 to 45, x takes 46 and the local t takes
// 47. The frame therefore starts at 43 and is 3 + 1 + 1 = 5 words long.
TEST(AsmLayout, FrameHoldsParametersThenLocals) {
    AsmResult r = Assemble(
        ".function f(vector v, float x)\n"
        "    .local float t\n"
        "    ADD_F x, v+1, t\n"
        "    RETURN t\n"
        ".end\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    FunctionRecord f = FunctionAt(r.bytes, 1);
    EXPECT_EQ(f.frame_start, 43);  // 42 holds the function f
    EXPECT_EQ(f.frame_words, 5);
    EXPECT_EQ(f.param_count, 2);
    EXPECT_EQ(f.param_words[0], 3);
    EXPECT_EQ(f.param_words[1], 1);
    Statement add = StatementAt(r.bytes, 1);
    EXPECT_EQ(add.a, 46);
    // v+1 names the second word of the vector, 43 + 1 = 44, so a component can be read as a float
    // without a definition of its own.
    EXPECT_EQ(add.b, 44);
    EXPECT_EQ(add.c, 47);
    // the definitions name each parameter and local at its word
    Definition v = GlobalDefAt(r.bytes, 1), x = GlobalDefAt(r.bytes, 2), t = GlobalDefAt(r.bytes, 3);
    // Joining the three names checks them and their order in one comparison. The indexes start at
    // 1 because another definition precedes the parameters.
    EXPECT_EQ(TextAt(r.bytes, v.name) + TextAt(r.bytes, x.name) + TextAt(r.bytes, t.name), "vxt");
    EXPECT_EQ(v.type, TYPE_VECTOR);
    EXPECT_EQ(v.offset, 43);
    EXPECT_EQ(x.offset, 46);
    EXPECT_EQ(t.offset, 47);
}

TEST(AsmLayout, FieldsGetWordsAndGlobals) {
    AsmResult r = Assemble(".field float a\n.field vector b\n.field float c\n.field float d #9\n"
                           "INDIRECT_F self, c, #1\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The size of an entity is one past its highest field word, not the sum of the fields: a takes
    // word 0, b takes 1 to 3, c takes 4, and d is placed at 9, which gives 10 and leaves 5 to 8
    // unused.
    EXPECT_EQ(HeaderWord(r.bytes, 14), 10);
    EXPECT_EQ(HeaderWord(r.bytes, 7), 5) << "definition 0 is left empty, as compilers write it";
    // The 6 is the header word that holds the section's offset, here that of the field
    // definitions. With the empty definition at 0, a, b and c are records 1, 2 and 3.
    Definition none = RecordAt<Definition>(r.bytes, 6, 0), c = RecordAt<Definition>(r.bytes, 6, 3);
    EXPECT_EQ(none.type | none.offset | none.name, 0);
    EXPECT_EQ(c.offset, 4);
    Statement s = StatementAt(r.bytes, 1);
    // The operand self resolves to the system word for the current entity, although the source
    // declares nothing by that name.
    EXPECT_EQ(s.a, GLOBAL_CURRENT_ENTITY);
    EXPECT_EQ(GlobalWord(r.bytes, s.b), 4u) << "the global c holds the field number";
}

TEST(AsmLayout, BranchForms) {
    // A branch operand holds the target's statement number minus the branch's own, so the trailing
    // numbers matter: end is statement 6, and GOTO end at statement 5 holds 6 - 5 = 1. IF and
    // IFNOT keep the offset in operand b, GOTO in operand a.
    AsmResult r = Assemble(
        ".function main\n"
        "top:\n"
        "    IF #1, top\n"      // 1: back to itself
        "    IFNOT #1, +2\n"    // 2
        "    GOTO @1\n"         // 3: to statement 1
        "    GOTO #65535\n"     // 4: raw 16 bits
        "    GOTO end\n"        // 5
        "end: DONE\n"
        ".end\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(StatementAt(r.bytes, 1).b, 0);
    EXPECT_EQ(StatementAt(r.bytes, 2).b, 2);
    // The operand is stored unsigned, so 1 - 3 = -2 reads back as 65534 until it is cast to a
    // signed 16-bit value.
    EXPECT_EQ(static_cast<int16_t>(StatementAt(r.bytes, 3).a), -2);
    // With # the number goes in as it is, with no subtraction of the statement's own position,
    // unlike the @ form above.
    EXPECT_EQ(StatementAt(r.bytes, 4).a, 0xFFFF);
    EXPECT_EQ(StatementAt(r.bytes, 5).a, 1);
}

// With as many operands as the opcode uses, they go to the slots it uses, which for NOT_F are a
// and c. With more, they fill a, b and c in order, so a slot the opcode ignores can still be given
// a value.
TEST(AsmLayout, OperandsFillTheUsedSlots) {
    AsmResult r = Assemble("NOT_F #1, #2\nNOT_F #1, #5, #2\nCALL1 #3\nCALL1 #3, #4\nRETURN #6\nop:70 #7, #8\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The checks share these lines for six statements, so a failure's position in the source says
    // nothing about which one broke; the message adds the number.
    auto same = [&](int s, uint16_t op, uint16_t a, uint16_t b, uint16_t c) {
        Statement st = StatementAt(r.bytes, s);
        EXPECT_EQ(st.op, op) << "statement " << s;
        EXPECT_EQ(st.a, a) << "statement " << s;
        EXPECT_EQ(st.b, b) << "statement " << s;
        EXPECT_EQ(st.c, c) << "statement " << s;
    };
    same(1, OP_NOT_F, 1, 0, 2);  // as many operands as used: a and c
    same(2, OP_NOT_F, 1, 5, 2);  // all three: in order
    same(3, OP_CALL1, 3, 0, 0);
    same(4, OP_CALL1, 3, 4, 0);  // more than used: in order
    same(5, OP_RETURN, 6, 0, 0);
    same(6, 70, 7, 8, 0);        // unknown opcodes: in order
}

// The explicit forms write exactly what they say, invalid values included.
TEST(AsmExplicit, EmptyExplicitFileIsAHeader) {
    // In the explicit form nothing is added unasked: no DONE, no null function and no empty text
    // at string offset 0.
    AsmResult r = Assemble(".explicit\n.globals 0\n.strings\n.end\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The header has 15 words of 4 bytes, which is 60. The size is asserted so that the loop below
    // cannot read past the end.
    ASSERT_EQ(r.bytes.size(), 60u);
    // Empty sections still get an offset. With each size zero, all six begin at 60, directly
    // behind the header.
    const int32_t expected[15] = {6, 41330, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 0};
    for (int i = 0; i < 15; i++) EXPECT_EQ(HeaderWord(r.bytes, i), expected[i]) << "header word " << i;
}

TEST(AsmExplicit, HeaderPlacementSizeAndRawBytes) {
    // The contradictions are the point: one statement exists while its count says -1, and two
    // sections share an offset. The run still has to succeed, because the explicit form is there
    // to write files that a loader would refuse.
    AsmResult r = Assemble(
        ".explicit\n"
        ".header version 7\n"
        ".header statement_count -1\n"
        ".place statements 200\n"
        ".place globals 200\n"       // overlaps the statements on purpose
        ".globals 1\n"
        ".bytes 300 ab cd\n"
        ".file_size 310\n"
        "op:99 #1, #2, #3\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The last bytes given end at 302, so .file_size is what brings the file to 310. The assertion
    // also covers the fixed indexes used below.
    ASSERT_EQ(r.bytes.size(), 310u);
    EXPECT_EQ(HeaderWord(r.bytes, 0), 7);
    EXPECT_EQ(HeaderWord(r.bytes, 2), 200);
    EXPECT_EQ(HeaderWord(r.bytes, 3), -1);
    EXPECT_EQ(HeaderWord(r.bytes, 12), 200);
    EXPECT_EQ(r.bytes[300], 0xab);
    EXPECT_EQ(r.bytes[301], 0xcd);
    // the global word, written after the statement, covers its op and operand a
    EXPECT_EQ(r.bytes[200], 0);
    EXPECT_EQ(r.bytes[202], 0);
    // The statement takes bytes 200 to 207, two for each of op, a, b and c. The global word is
    // zero and covers 200 to 203, wiping op 99 and operand a, so the 2 of operand b at 204
    // survives.
    EXPECT_EQ(r.bytes[204], 2) << "operand b of the statement, behind the global word";
}

TEST(AsmExplicit, RecordsWithEveryField) {
    // Each value is one that the ordinary form would not produce, such as a parameter count of 12
    // or a string reference far past the texts, to show that records are written without being
    // corrected.
    AsmResult r = Assemble(
        ".explicit\n"
        ".funcdef entry_statement=-70 frame_start=-1 frame_words=9 profile_count=5 name=\"f\" source_file=str:999 "
        "param_count=12 param_words=3,1,255\n"
        ".globaldef 0x8009 #70 str:-4 = int:-1\n"
        ".fielddef float #3 \"g\" save\n"
        "RETURN #0, #7, #8\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // With no null function added, the first .funcdef is function 0, and in the same way the
    // RETURN below is statement 0.
    FunctionRecord f = FunctionAt(r.bytes, 0);
    EXPECT_EQ(f.entry_statement, -70);
    EXPECT_EQ(f.frame_start, -1);
    EXPECT_EQ(f.frame_words, 9);
    EXPECT_EQ(f.profile_count, 5);
    EXPECT_EQ(TextAt(r.bytes, f.name), "f");
    EXPECT_EQ(f.source_file, 999);
    EXPECT_EQ(f.param_count, 12);
    EXPECT_EQ(f.param_words[0], 3);
    EXPECT_EQ(f.param_words[2], 255);
    // Only three word counts are given; the remaining places of the record are zero.
    EXPECT_EQ(f.param_words[3], 0);
    Definition g = GlobalDefAt(r.bytes, 0);
    EXPECT_EQ(g.type, 0x8009);
    EXPECT_EQ(g.offset, 70);
    EXPECT_EQ(g.name, -4);
    EXPECT_EQ(GlobalWord(r.bytes, 70), 0xFFFFFFFFu);
    // No .globals line sets the size, so the value at word 70 decides it: 70 + 1 = 71 words.
    EXPECT_EQ(HeaderWord(r.bytes, 13), 71);
    Definition field = RecordAt<Definition>(r.bytes, 6, 0);
    // The word save behind the name adds the save flag to the type, here on a field definition,
    // where the flag is written just as it is for a global.
    EXPECT_EQ(field.type, TYPE_FLOAT | DEF_SAVEGLOBAL);
    EXPECT_EQ(HeaderWord(r.bytes, 14), 4);
    Statement s = StatementAt(r.bytes, 0);
    EXPECT_EQ(s.op, OP_RETURN);
    EXPECT_EQ(s.b, 7);
    EXPECT_EQ(s.c, 8);
    EXPECT_EQ(GlobalWord(r.bytes, GLOBAL_MAIN_FUNCTION), 0u) << "the explicit form sets no start function";
}

// The automatic layout fills the globals up to word #65535, the last one an
// operand can address, and refuses the word behind it with its reason.
TEST(AsmLayout, AutomaticWordsEndAtTheLastAddressableWord) {
    std::string text;
    // The system words take 42 of 65536, leaving 65494. Division by 3 gives 21831 vectors and one
    // word over, which the float below fills exactly.
    for (int i = 0; i < (65536 - 42) / 3; i++) text += ".global vector v" + std::to_string(i) + "\n";
    text += ".global float last\n";  // 42 + 3 * 21831 = 65535
    AsmResult r = Assemble(text + ".value #41 int:0\n", "full.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    // Header word 5 counts the global definitions, so the last one is at that count minus 1.
    Definition last = GlobalDefAt(r.bytes, HeaderWord(r.bytes, 5) - 1);
    EXPECT_EQ(TextAt(r.bytes, last.name), "last");
    EXPECT_EQ(last.offset, 65535);
    EXPECT_EQ(HeaderWord(r.bytes, 13), 65536) << "the global word count";
    const int over_line = (65536 - 42) / 3 + 2;
    r = Assemble(text + ".global float over\n", "full.pasm");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors, "full.pasm:" + std::to_string(over_line) +
                            ": the globals no longer fit the 65536 words that operands can address\n");
    EXPECT_FALSE(r.written);
}

// entry_statement=LABEL in the explicit form resolves to the label's
// statement, statement 0 included.
TEST(AsmExplicit, EntryLabelResolvesToItsStatementFromZero) {
    // Both labels are used before they are defined, so entry statements can be settled only after
    // the statements have been read. The bare .funcdef fills function 0, which puts main at 1 and
    // other at 2.
    AsmResult r = Assemble(
        ".explicit\n"
        ".globals 64\n"
        ".funcdef\n"
        ".funcdef entry_statement=first name=\"main\"\n"
        ".funcdef entry_statement=second name=\"other\"\n"
        "first: DONE\n"
        "second: RETURN\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(FunctionAt(r.bytes, 1).entry_statement, 0);
    // Statement 0 for main could also come from a field left at zero; the 1 here shows that the
    // number really comes from the label.
    EXPECT_EQ(FunctionAt(r.bytes, 2).entry_statement, 1);
}

// A definition's text of up to 1023 bytes is a name the statements can
// use; a longer one names nothing (only its number refers to it).
TEST(AsmExplicit, ANameHoldsAtMost1023Bytes) {
    // The two lengths sit on either side of the limit, so a limit off by one in either direction
    // fails one of the passes.
    for (size_t length : {1023, 1024}) {
        const std::string name(length, 'a');
        AsmResult r = Assemble(".globaldef float #50 \"" + name + "\"\n.function main\n    STORE_F 1, " + name +
                               "\n    DONE\n.end\n");
        EXPECT_EQ(r.status, length == 1023 ? 0 : 1) << length;
        // Calling rfind with position 0 tests for a prefix. For 1024 bytes only the start of the
        // message is compared, leaving open how the long name is printed; for 1023 the prefix is
        // empty and matches anything, which is why the next check demands an empty error text.
        EXPECT_EQ(r.errors.rfind(length == 1023 ? "" : "t.pasm:3: expected a global, found 'aaa", 0), 0u) << length;
        if (length == 1023) {
            EXPECT_EQ(r.errors, "");
        }
    }
}

}  // namespace
