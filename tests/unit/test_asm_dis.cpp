// progstool dis: its text for small files, and the round trip dis then asm
// that gives back every file byte for byte, broken files included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "progs/progdefs.h"
#include "test_asm_fixture.h"

namespace {

// dis of [path] run from the file's folder, so the text names the file alone.
std::string DisassembleHere(const std::string& name) {
    // TempPath(name) ends in name itself, so cutting name.size() characters off the end leaves the
    // folder with its trailing slash. The cd matters because dis repeats its argument in the first
    // line of its text: with a full path there, the exact comparison in SmallProgramText would
    // depend on where the temporary folder is.
    std::string path = TempPath(name);
    std::string folder = path.substr(0, path.size() - name.size());
    return RunCommand("cd " + folder + " && " + PROGSTOOL_BIN + " dis " + name).output;
}

// True when asm of dis of [bytes] gives [bytes] again; [why] says what differed.
bool RoundTrips(const std::vector<uint8_t>& bytes, const std::string& name, std::string* why) {
    // One test name gives three files: the input, its text and the reassembled output. They are
    // not removed afterwards, so a failed case can be inspected, and callers must pass distinct
    // names to keep their files apart.
    std::string original = TempPath(name + ".dat"), text = TempPath(name + ".pasm"), again = TempPath(name + ".again");
    WriteBytes(original, bytes);
    ProcessResult dis = RunCommand(std::string(PROGSTOOL_BIN) + " dis " + original + " > " + text);
    if (dis.status != 0) {
        *why = "dis exited with " + std::to_string(dis.status);
        return false;
    }
    std::string errors;
    // The asm step goes through RunForErrors because its standard error is what explains a
    // rejected text.
    if (RunForErrors(std::string(PROGSTOOL_BIN) + " asm " + text + " -o " + again, &errors) != 0) {
        *why = "asm of the text failed: " + errors;
        return false;
    }
    // Vector equality covers the length too, so a lost or added trailing byte counts as a
    // difference.
    if (ReadBytes(again) != bytes) {
        *why = "the bytes differ; text in " + text;
        return false;
    }
    return true;
}

TEST(Dis, SmallProgramText) {
    AsmResult r = Assemble(
        ".builtin print 8\n"
        ".global float x = -0\n"
        ".function main\n"
        "    IFNOT x, done\n"
        "    STORE_S \"a\\tb\", PARM0\n"
        "    CALL1 print\n"
        "done:\n"
        "    DONE\n"
        ".end\n",
        "small.pasm");
    // Assemble removes the old output before it runs, so after a failure there is nothing to
    // disassemble. Stopping here shows the assembler's message in place of a long text mismatch.
    ASSERT_EQ(r.status, 0) << r.errors;
    // The layout numbers follow from the record sizes: a 60-byte header plus 39 string bytes puts
    // statements at 99, 5 statements of 8 bytes lead to 139, 3 functions of 36 bytes to 247, 4
    // definitions of 8 bytes to 279, and 46 globals of 4 bytes end the file at 463. A changed
    // source name or string shifts all of these.
    EXPECT_EQ(DisassembleHere("small.pasm.dat"),
              R"(; progstool dis: small.pasm.dat, 463 bytes
; version 6, vars_check 41330, 0 entity field words
; layout: strings @60 (39 bytes), statements @99 (5), functions @139 (3), globaldefs @247 (4),
;         fielddefs @279 (0), globals @279 (46 words)
.explicit
.globals 46

; ---- strings (39 bytes)
.strings
    ""                          ; str:0
    "print"                     ; str:1
    "small.pasm"                ; str:7
    "x"                         ; str:18
    "main"                      ; str:20
    "a\tb"                      ; str:25
    "IMMEDIATE"                 ; str:29
.end

; ---- statements (5) and functions (3)
    DONE                                        ; 0

; function 0: the null function
.funcdef

; function 1: print, builtin 8
.funcdef entry_statement=-8 name="print" source_file="small.pasm"

; function 2: main (small.pasm), 0 parameters, frame #45 + 0 words
.funcdef entry_statement=L1 name="main" source_file="small.pasm" frame_start=45
L1:
    IFNOT      #43(x), L4                       ; 1  small.pasm:4
    STORE_S    #45(IMMEDIATE), #4(PARM0)        ; 2  small.pasm:5  #45="a\tb"
    CALL1      #42(print)                       ; 3  small.pasm:6  calls print
L4:
    DONE                                        ; 4  small.pasm:8

; ---- global definitions (4)
.globaldef function #42 "print" = print
.globaldef float #43 "x" = -0
.globaldef function #44 "main" = main
.globaldef string #45 "IMMEDIATE" = "a\tb"

; ---- field definitions (0)

; ---- other global values
.value #41 function main        ; main_function
)");
}

TEST(Dis, FloatsKeepTheirBits) {
    // The values come back in the form dis chooses, which may differ from the source: 1e30 returns
    // as 1e+30, bits:0x00000001 as 1e-45 and bits:0x80000000 as -0, while the NaN and the infinity
    // stay as bits. The vector fills #7 to #9, so #10 is the next free word; its 0x54 is shown as
    // int:84.
    AsmResult r = Assemble(
        ".explicit\n"
        ".globaldef float #0 \"a\" = 0.1\n"
        ".globaldef float #1 \"b\" = -0\n"
        ".globaldef float #2 \"c\" = bits:0x7fc00000\n"
        ".globaldef float #3 \"d\" = bits:0xff800000\n"
        ".globaldef float #4 \"e\" = 1e30\n"
        ".globaldef float #5 \"f\" = bits:0x00000001\n"
        ".globaldef float #6 \"g\" = 100000\n"
        ".globaldef vector #7 \"v\" = '1.5 -2 bits:0x80000000'\n"
        ".value #10 bits:0x00000054\n"
        ".value #11 3.25\n",
        "floats.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = DisassembleHere("floats.pasm.dat");
    size_t from = text.find("; ---- global definitions");
    // substr throws when given npos, so a missing heading has to end the test here.
    ASSERT_NE(from, std::string::npos) << text;
    EXPECT_EQ(text.substr(from), R"(; ---- global definitions (8)
.globaldef float #0 "a" = 0.1
.globaldef float #1 "b" = -0
.globaldef float #2 "c" = bits:0x7fc00000
.globaldef float #3 "d" = bits:0xff800000
.globaldef float #4 "e" = 1e+30
.globaldef float #5 "f" = 1e-45
.globaldef float #6 "g" = 100000
.globaldef vector #7 "v" = '1.5 -2 -0'

; ---- field definitions (0)

; ---- other global values
.value #10 int:84               ; PARM2
.value #11 3.25
)");
}

TEST(Dis, IrregularFileSaysSoAndStillRoundTrips) {
    // Each directive provokes one of the complaints checked below: three function records at
    // 100000 lie far past the 130-byte end, the two globals cover bytes 60 to 67, and bytes 120
    // and 121 are non-zero outside the sections.
    AsmResult r = Assemble(
        ".explicit\n"
        ".header functions_offset 100000\n"
        ".header function_count 3\n"
        ".globals 2\n"
        ".value #0 int:7\n"
        ".place globals 60\n"  // over the string block
        ".bytes 120 ff 01\n"
        ".file_size 130\n"
        "DONE\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = DisassembleHere("t.pasm.dat");
    EXPECT_NE(text.find("; irregular: sections overlap"), std::string::npos) << text;
    EXPECT_NE(text.find("; irregular: the header counts records that are not in the file"), std::string::npos);
    EXPECT_NE(text.find("; irregular: non-zero bytes outside every section"), std::string::npos);
    // The leading newline ties the match to the start of a line, so the text must hold this as a
    // directive and not inside a comment.
    EXPECT_NE(text.find("\n.bytes 120 ff 01\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n.header functions_offset   100000\n"), std::string::npos) << text;
    std::string why;
    EXPECT_TRUE(RoundTrips(r.bytes, "irregular", &why)) << why;
}

// Each branch shows its target as a label, whichever operand holds it.
TEST(Dis, BranchesShowTheirTargetsAsLabels) {
    // IF and IFNOT hold the jump in their second operand, GOTO in its first. The label is
    // statement 1, after the DONE at 0, so the three stored offsets are 0, -1 and -2 and all must
    // print as L1.
    AsmResult r = Assemble(".function main\nloop:\n    IF      PARM0, loop\n    IFNOT   PARM0, loop\n"
                           "    GOTO    loop\n.end\n", "branches.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = DisassembleHere("branches.pasm.dat");
    EXPECT_NE(text.find("\nL1:\n"
                        "    IF         #4(PARM0), L1                    ; 1  branches.pasm:3\n"
                        "    IFNOT      #4(PARM0), L1                    ; 2  branches.pasm:4\n"
                        "    GOTO       L1                               ; 3  branches.pasm:5\n"),
              std::string::npos)
        << text;
}

// A section of one byte at the file's first byte lies over the header.
TEST(Dis, OneByteSectionAtTheStartOverlapsTheHeader) {
    // Both ranges begin at byte 0, so neither start lies strictly inside the other; the overlap
    // must be found even so.
    AsmResult r = Assemble(".explicit\n.header strings_offset 0\n.header strings_size 1\n", "first.pasm");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = DisassembleHere("first.pasm.dat");
    EXPECT_NE(text.find("\n; irregular: sections overlap each other or the header;"), std::string::npos) << text;
    std::string why;
    EXPECT_TRUE(RoundTrips(r.bytes, "first", &why)) << why;
}

TEST(Dis, UnreadableFileIsAnError) {
    std::string errors;
    // Status 1 means dis reported the failure itself; a death by signal would give 128 or more.
    EXPECT_EQ(RunForErrors(std::string(PROGSTOOL_BIN) + " dis " + TempPath("no-such.dat"), &errors), 1);
    EXPECT_NE(errors.find("cannot read"), std::string::npos) << errors;
}

// A file with every kind of record, as the loader tests build them.
ProgramWriter RichProgram() {
    ProgramWriter w;
    w.Op(OP_DONE);
    int32_t print = w.Builtin("print", 8);
    // The parameter sizes 3 and 1 add up to the 4 words from #50, so the second parameter is #53,
    // which the statements below read.
    int32_t f = w.Function("f", 50, 4, {3, 1});
    w.Op(OP_ADD_F, 50, 53, 53);
    // The operand is a 16-bit field read as signed, so -1 is stored as 65535 and jumps back to the
    // ADD_F.
    w.Op(OP_IFNOT, 53, static_cast<uint16_t>(-1));
    w.Op(OP_RETURN, 53);
    int32_t main = w.Function("main");
    w.Op(OP_STORE_V, 60, GLOBAL_PARM0);
    w.Op(OP_CALL2, 58);
    w.Op(OP_CALL1, 59, 7, 9);  // operands a call does not read
    w.Op(OP_GOTO, 1);
    w.Op(OP_DONE);
    w.GlobalDef(TYPE_FUNCTION, 58, "f");
    w.GlobalDef(TYPE_FUNCTION, 59, "print");
    w.GlobalDef(TYPE_VECTOR | DEF_SAVEGLOBAL, 60, "v");
    // Shares word 60 with the vector above, so one global has two definitions of different types.
    w.GlobalDef(TYPE_FLOAT, 60, "v_x");
    w.GlobalDef(TYPE_STRING, 63, "s");
    w.FieldDef(TYPE_VECTOR, 0, "origin");
    w.FieldDef(TYPE_FLOAT, 3, "health");
    // Three words for origin at 0 and one for health at 3.
    w.entity_field_words = 4;
    w.SetInt(58, f);
    w.SetInt(59, print);
    w.SetFloat(60, 1.5f);
    w.SetFloat(61, -0.0f);
    // A NaN with a low bit set, stored as an integer to keep its exact bits; printing it as a
    // plain NaN would lose that bit.
    w.SetInt(62, 0x7fc00001);
    w.SetInt(63, w.String("text\n"));
    w.Main(main);
    return w;
}

TEST(DisRoundTrip, WellFormedAndEdgeSizedFiles) {
    std::string why;
    EXPECT_TRUE(RoundTrips(RichProgram().Build(), "rich", &why)) << why;
    std::vector<uint8_t> full = RichProgram().Build();
    // The sizes sit around the 60-byte header: empty, one byte, one short of it, exactly it, one
    // past it, and a cut further into the file.
    for (size_t size : {0, 1, 59, 60, 61, 100}) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + std::min(size, full.size()));
        // Must run before the DisassembleHere below, which reads the .dat file written here.
        EXPECT_TRUE(RoundTrips(cut, "cut" + std::to_string(size), &why)) << size << " bytes: " << why;
        // A file cut inside its header says so; one that holds the whole header does not.
        std::string text = DisassembleHere("cut" + std::to_string(size) + ".dat");
        const bool said = text.find("; irregular: the file is shorter than its 60-byte header\n") != std::string::npos;
        EXPECT_EQ(said, size < 60) << size << " bytes:\n" << text;
    }
}

// Files broken at random: header words, bytes, lengths. Each must come back
// byte for byte, whatever the loader would say of it.
TEST(DisRoundTrip, MutatedFiles) {
    const std::vector<uint8_t> base = RichProgram().Build();
    // The fixed seed makes each run produce the same files, so a failing round number can be
    // reproduced.
    uint32_t seed = 12345;
    // The seed wraps modulo 2^32. The low 8 bits are dropped because they repeat after short
    // periods in such a generator, leaving values from 0 to 0xFFFFFF.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    int failures = 0;
    for (int round = 0; round < 150 && failures < 3; round++) {
        std::vector<uint8_t> f = base;
        int edits = 1 + next() % 3;
        for (int e = 0; e < edits; e++) {
            switch (next() % 4) {
            case 0: {  // a header word: a count, an offset, an extreme
                // The last entry draws from next() even when another is chosen, so altering this
                // list changes the mutations that follow. The 7 below must match its length.
                const int32_t choices[] = {0, -1, 1, 60, static_cast<int32_t>(f.size()), 0x7FFFFFFF,
                                           static_cast<int32_t>(next() % (f.size() + 8))};
                int32_t v = choices[next() % 7];
                // An earlier edit may have cut the file below 60 bytes, and the 15 header words
                // would then reach past its end.
                if (f.size() >= 60) memcpy(f.data() + 4 * (next() % 15), &v, 4);
                break;
            }
            case 1:  // bytes anywhere
                // The empty check also guards the modulo, which would otherwise divide by zero.
                for (int k = 0; k < 8 && !f.empty(); k++) f[next() % f.size()] = static_cast<uint8_t>(next());
                break;
            case 2:  // cut short
                // The + 1 admits both extremes: an empty file and one left at its full length.
                f.resize(next() % (f.size() + 1));
                break;
            default:  // a tail of garbage
                for (uint32_t k = next() % 24; k > 0; k--) f.push_back(static_cast<uint8_t>(next()));
            }
        }
        std::string why;
        if (!RoundTrips(f, "mutated" + std::to_string(round), &why)) {
            failures++;
            ADD_FAILURE() << "mutation " << round << ": " << why;
        }
    }
}

}  // namespace
