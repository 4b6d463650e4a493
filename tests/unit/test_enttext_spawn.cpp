// progstool spawn as a process: the loader's spawning and dumps, the
// records and globals written back, saved globals restored first, and the
// fatal paths with the output printed before them.
#include <fstream>

#include "support/case_names.h"
#include "support/process.h"
#include "test_enttext_fixture.h"

namespace {

// Global words of the spawn program beyond the fixture's.
enum : uint16_t {
    // These words must not overlap the ones the fixture program uses. A later test places one more
    // global at word 70, so an addition here has to stay clear of that too.
    G_TEXT = 60,         // string: what monster prints
    G_PRINT = 61,        // function: the print builtin
    G_HEALTH_REF = 62,   // field: health
    G_SEVEN = 63,        // float 7
    G_POINTER = 64,      // pointer scratch
    G_SPAWN = 65,        // function: the spawn builtin
};

// The fixture program with spawn functions: worldspawn returns, monster
// prints a line and sets its health to 7, light spawns one more record.
ProgramWriter SpawnProgram() {
    // Function is called before the Ops of its body, here for worldspawn and below for light, so
    // the order of these calls decides which statements belong to which function.
    ProgramWriter w = EntTextProgram();
    w.Function("worldspawn");
    w.Op(OP_RETURN, 0);
    int32_t print = w.Builtin("print", 8);
    int32_t spawn = w.Builtin("spawn", 5);
    // monster, function 2 of the fixture, is replaced by a longer body.
    w.functions[2].entry_statement = w.Op(OP_STORE_S, G_TEXT, GLOBAL_PARM0);
    w.Op(OP_CALL1, G_PRINT);
    // A field is written in two steps: ADDRESS turns the current entity and the field number into
    // a pointer, and STOREP_F then stores 7 through it. This overwrites any health the entity text
    // gave the monster.
    w.Op(OP_ADDRESS, GLOBAL_CURRENT_ENTITY, G_HEALTH_REF, G_POINTER);
    w.Op(OP_STOREP_F, G_SEVEN, G_POINTER);
    w.Op(OP_RETURN, 0);
    w.Function("light");
    // The record made here gets no fields, so it appears in the written text as an empty block
    // right after the light.
    w.Op(OP_CALL0, G_SPAWN);
    w.Op(OP_RETURN, 0);
    w.SetInt(G_TEXT, w.String("monster spawns\n"));
    w.SetInt(G_PRINT, print);
    w.SetInt(G_HEALTH_REF, F_HEALTH);
    w.SetFloat(G_SEVEN, 7);
    w.SetInt(G_SPAWN, spawn);
    return w;
}

// Binary mode keeps the newlines exactly as given. The temporary stream is destroyed at the end of
// its statement, which closes the file, so the content is complete before the path is handed to a
// command.
std::string WriteFile(const std::string& name, const std::string& content) {
    std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Runs progstool spawn on [program] and an entity file holding [entities];
// [extra] is appended to the command line.
ProcessResult Spawn(const ProgramWriter& program, const std::string& entities, const std::string& name,
                    const std::string& extra = "") {
    // The name is the stem of both input files, so runs that share a name overwrite each other's
    // inputs. The extra text is joined on directly and must begin with a space.
    std::string prog = TempPath(name + ".dat");
    program.Write(prog);
    std::string ents = WriteFile(name + ".ent", entities);
    return RunCommand(std::string(PROGSTOOL_BIN) + " spawn " + prog + " " + ents + extra);
}

// The globals block that ends the written text when nothing has set the fixture's three saved
// globals. Tests append it to the expected entity blocks.
const char* const kZeroGlobals =
    "{\n"
    "\"savefloat\" \"0.000000\"\n"
    "\"savestr\" \"\"\n"
    "\"saveent\" \"0\"\n"
    "}\n";

TEST(Spawn, SpawnsDumpsReleasesAndWritesEveryRecord) {
    // Blocks fill records from 0 up, and a released record is taken again by the next block. That
    // is why the empty, the nameless and the ghost block all land in record 2. The _comment key is
    // dropped without a message, while wings is reported and its monster still spawns.
    ProcessResult r = Spawn(SpawnProgram(),
                            "// a small map\n"
                            "{\n\"classname\" \"worldspawn\"\n\"_comment\" \"first block fills the world\"\n}\n"
                            "{\n\"classname\" \"monster\"\n\"origin\" \"1 2 3\"\n\"angle\" \"90\"\n}\n"
                            "{ }\n"
                            "{\n\"health\" \"3\"\n}\n"
                            "{\n\"classname\" \"ghost\"\n\"light\" \"200\"\n}\n"
                            "{\n\"classname\" \"light\"\n}\n"
                            "{\n\"classname\" \"monster\"\n\"wings\" \"2\"\n}\n",
                            "full");
    EXPECT_EQ(r.status, 0);
    // Messages and program output come first, then the records in order, then the globals. Keys
    // can change on the way: angle 90 is written as angles 0 90 0, and light 200 is stored in the
    // field light_lev. Both monsters show health 7 because their spawn function set it, not the
    // map.
    EXPECT_EQ(r.output,
              // record 1
              "monster spawns\n"
              // record 2, three times: empty, without class name, without spawn function
              "No classname for:\n"
              "FREE\n"
              "No classname for:\n"
              "\nEDICT 2:\n"
              "health           3.0\n"
              "No spawn function for:\n"
              "\nEDICT 2:\n"
              "classname      ghost\n"
              "light_lev      200.0\n"
              // record 2 once more, whose spawn function takes record 3; the last block gets 4
              "'wings' is not a field\n"
              "monster spawns\n"
              "0 entities inhibited\n"
              "{\n\"classname\" \"worldspawn\"\n}\n"
              "{\n\"classname\" \"monster\"\n\"health\" \"7.000000\"\n"
              "\"angles\" \"0.000000 90.000000 0.000000\"\n\"origin\" \"1.000000 2.000000 3.000000\"\n}\n"
              "{\n\"classname\" \"light\"\n}\n"
              "{\n}\n"
              "{\n\"classname\" \"monster\"\n\"health\" \"7.000000\"\n}\n" +
                  std::string(kZeroGlobals));
}

TEST(Spawn, FirstBlockWithoutClassNameReleasesTheWorld) {
    // Record 0 is not taken again after its release, unlike higher records: the worldspawn block
    // goes to record 1 and the empty block to record 2. Released records are still written, as
    // empty blocks, so each record keeps its position in the text. Words need no quotes, and
    // blocks may share a line.
    ProcessResult r = Spawn(SpawnProgram(), "{ health 1 } { classname worldspawn } { }", "noworld");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "No classname for:\n"
              "\nEDICT 0:\n"
              "health           1.0\n"
              "No classname for:\n"
              "FREE\n"
              "0 entities inhibited\n"
              "{\n}\n"                                 // the released world
              "{\n\"classname\" \"worldspawn\"\n}\n"  // the second block took record 1
              "{\n}\n" +
                  std::string(kZeroGlobals));
}

TEST(Spawn, EmptyEntityTextWritesTheWorldAndTheGlobals) {
    // Neither text holds a token, so no block is read and no spawn function runs. Record 0 is
    // written all the same, as an empty block.
    for (const char* text : {"", "  // nothing but a comment\n"}) {
        ProcessResult r = Spawn(SpawnProgram(), text, "empty");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "0 entities inhibited\n{\n}\n" + std::string(kZeroGlobals)) << text;
    }
}

TEST(Spawn, SavedGlobalsAreRestoredBeforeTheEntitiesSpawn) {
    // An unknown name such as gone is reported and skipped, and the restore goes on. The name gvec
    // draws no message, so it is a known global, but it is not among the saved ones and is missing
    // from the block written at the end.
    std::string globals = WriteFile("saved.globals",
                                    "{\n\"savefloat\" \"2.5\"\n\"savestr\" \"kept\"\n\"saveent\" \"1\"\n"
                                    "\"gone\" \"1\"\n\"gvec\" \"1 2 3\"\n}\n");
    ProcessResult r = Spawn(SpawnProgram(), "{ classname worldspawn }", "globals", " --globals " + globals);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "'gone' is not a global\n"
              "0 entities inhibited\n"
              "{\n\"classname\" \"worldspawn\"\n}\n"
              "{\n\"savefloat\" \"2.500000\"\n\"savestr\" \"kept\"\n\"saveent\" \"1\"\n}\n");
}

TEST(Spawn, WrittenTextSpawnsAgainToTheSameText) {
    const char* map = "{ classname worldspawn } { classname monster origin \"-1 0.5 8\" } { classname ghost health 2 }";
    ProcessResult first = Spawn(SpawnProgram(), map, "trip1");
    ASSERT_EQ(first.status, 0);
    // The messages before the first brace differ between the two runs: the first dumps the ghost
    // for its missing spawn function, the second finds only a block without class name. Just the
    // written text can be compared.
    std::string written = first.output.substr(first.output.find("{"));
    // The globals block has to be cut off, or the second run would read it as one more entity. It
    // is the last block, hence the search from the end.
    std::string entities = written.substr(0, written.rfind("{\n\"savefloat\""));
    // The released ghost is written as an empty block; read back it becomes
    // a free record, which is written empty again.
    ProcessResult second = Spawn(SpawnProgram(), entities, "trip2");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.output.substr(second.output.find("{")), written);
}

struct FatalCase {
    // Also used as the stem of the case's input files, so it must be unique and fit in a file
    // name.
    const char* name;
    const char* entities;
    const char* output;  // the whole output, "Error:" line included
};

// GoogleTest finds this overload by argument lookup and prints the case name. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class SpawnFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(SpawnFatal, EndsWithStatusOneAfterItsMessage) {
    ProcessResult r = Spawn(SpawnProgram(), GetParam().entities, GetParam().name);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, GetParam().output);
}

// Output made before the error is kept, as the later block case shows with its monster line. The
// word {} passes as an opening brace, and its second character closes nothing, so the reader runs
// on to the end of the text. An unknown key is only reported, but an unknown function or field
// given as a value is fatal; for fog_end the error comes without the line naming the field. The
// long angle has 32 digits, one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Messages, SpawnFatal,
    ::testing::Values(
        FatalCase{"not_a_brace", "classname monster", "Error:ED_LoadFromFile: found classname when expecting {\n"},
        FatalCase{"later_block_not_a_brace", "{ classname worldspawn } { classname monster } \"x y\"",
                  "monster spawns\nError:ED_LoadFromFile: found x y when expecting {\n"},
        FatalCase{"braces_in_one_word", "{}", "Error:ED_ParseEntity: EOF without closing brace\n"},
        FatalCase{"eof_in_block", "{ classname monster", "Error:ED_ParseEntity: EOF without closing brace\n"},
        FatalCase{"eof_after_key", "{ classname", "Error:ED_ParseEntity: EOF without closing brace\n"},
        FatalCase{"brace_as_value", "{ classname }", "Error:ED_ParseEntity: closing brace without data\n"},
        FatalCase{"unknown_function", "{ think nobody }", "Can't find function nobody\nError:ED_ParseEdict: parse error\n"},
        FatalCase{"unknown_field", "{ goal nowhere }", "Can't find field nowhere\nError:ED_ParseEdict: parse error\n"},
        FatalCase{"quiet_unknown_field", "{ goal fog_end }", "Error:ED_ParseEdict: parse error\n"},
        FatalCase{"long_angle", "{ angle 12345678901234567890123456789012 }",
                  "Error:ED_ParseEdict: angle value longer than 31 characters\n"}), CaseName());

// The cases whose text is too long to write out.
std::string LongText(const std::string& name) {
    // Each text is one character over its limit: 1024 against 1023, 256 against 255, 128 against
    // 127. The key and the vector stay well below the token limit, so they get past the tokenizer
    // and reach their own checks. Any other name yields the vector text.
    if (name == "long_token") return "{ classname " + std::string(1024, 'x') + " }";
    if (name == "long_key") return "{ " + std::string(256, 'k') + " 1 }";
    return "{ origin \"" + std::string(128, '1') + "\" }";
}

TEST(SpawnFatalLong, Messages) {
    EXPECT_EQ(Spawn(SpawnProgram(), LongText("long_token"), "t").output,
              "Error:PR_NextToken: token longer than 1023 characters\n");
    EXPECT_EQ(Spawn(SpawnProgram(), LongText("long_key"), "k").output,
              "Error:ED_ParseEdict: key longer than 255 characters\n");
    EXPECT_EQ(Spawn(SpawnProgram(), LongText("long_vector"), "v").output,
              "Error:ED_ParseFieldValue: vector text longer than 127 characters\n");
}

TEST(Spawn, FilesThatCannotBeReadAndBadGlobalsFiles) {
    // These runs build their own command lines, because Spawn always writes both input files and
    // so cannot leave one out.
    std::string prog = TempPath("files.dat");
    SpawnProgram().Write(prog);
    std::string tool = std::string(PROGSTOOL_BIN) + " spawn ";
    std::string missing = TempPath("no-such-file");
    std::string ents = WriteFile("files.ent", "{ classname worldspawn }");

    // A file that cannot be read is named, with the reason, on standard error.
    const std::string reason = "progstool spawn: cannot read " + missing + ": No such file or directory\n";
    // RunKeepingErrors returns standard error apart from standard output, which lets the test show
    // that nothing was printed on the latter.
    ProcessResult r = RunKeepingErrors(tool + missing + " " + ents);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, reason);

    r = RunKeepingErrors(tool + prog + " " + missing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, reason);

    // Program and entity file are both good here, yet the output is empty: the globals file is
    // read before anything is spawned.
    r = RunKeepingErrors(tool + prog + " " + ents + " --globals " + missing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, reason);

    // A file with only a comment has no opening brace to find, which gets a message different from
    // the one for a wrong first word.
    std::string empty = WriteFile("empty.globals", " // no block\n");
    r = RunCommand(tool + prog + " " + ents + " --globals " + empty);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:progstool spawn: " + empty + " holds no globals block\n");

    std::string bare = WriteFile("bare.globals", "savefloat 1 }");
    r = RunCommand(tool + prog + " " + ents + " --globals " + bare);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:progstool spawn: found savefloat when expecting { in " + bare + "\n");

    std::string open = WriteFile("open.globals", "{ savefloat 1");
    r = RunCommand(tool + prog + " " + ents + " --globals " + open);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error:ED_ParseEntity: EOF without closing brace\n");

    // The global gfnc exists but its value names no function. That ends the run, whereas an
    // unknown global name is merely reported.
    std::string wrong = WriteFile("wrong.globals", "{ gfnc nobody }");
    r = RunCommand(tool + prog + " " + ents + " --globals " + wrong);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Can't find function nobody\nError:ED_ParseGlobals: parse error\n");
}

// With -o the entity text goes to the file alone; the program's output and
// the loader's messages stay on standard output.
TEST(Spawn, OutputFileHoldsTheEntityTextAlone) {
    const std::string entities = "{ classname worldspawn } { classname monster colour red } { classname ghost }";
    // The run without -o serves as the reference: its output is split at the first opening brace,
    // and the two halves are compared with what the -o run prints and what it writes to its file.
    ProcessResult mixed = Spawn(SpawnProgram(), entities, "o-mixed");
    ASSERT_EQ(mixed.status, 0);
    size_t text_start = mixed.output.find("{\n");
    ASSERT_NE(text_start, std::string::npos) << mixed.output;

    std::string out = TempPath("o-split.ent.out");
    ProcessResult split = Spawn(SpawnProgram(), entities, "o-split", " -o " + out);
    EXPECT_EQ(split.status, 0);
    EXPECT_EQ(split.output, mixed.output.substr(0, text_start));
    EXPECT_NE(split.output.find("'colour' is not a field\n"), std::string::npos) << split.output;
    EXPECT_NE(split.output.find("monster spawns\n"), std::string::npos) << split.output;
    std::ifstream in(out, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, mixed.output.substr(text_start));

    // A run that fails leaves an earlier output as it was; -o never names an input.
    ProcessResult failed = Spawn(SpawnProgram(), "{ classname", "o-split", " -o " + out);
    EXPECT_EQ(failed.status, 1);
    std::ifstream again(out, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), written);
    // This is the path Spawn gives the entity file for the name o-self, so the output option names
    // the run's own input. The run must fail and leave that file unchanged.
    std::string ents = TempPath("o-self.ent");
    ProcessResult self = Spawn(SpawnProgram(), entities, "o-self", " -o " + ents);
    EXPECT_EQ(self.status, 1);
    std::ifstream kept(ents, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), entities);
}

// Values the writer writes and the reader's buffers refuse (the format's
// limits, listed in docs/entity-text.md): a saved global's name of 64
// characters, and a vector whose components are near the largest float.
TEST(Spawn, WrittenTextsPastTheReadersBuffers) {
    ProgramWriter w = SpawnProgram();
    const std::string long_name(64, 'g');
    // Word 70 must exist before a definition points at it. Words added by resize are zero, which
    // gives the expected value 0.000000.
    w.globals.resize(80);
    w.GlobalDef(TYPE_FLOAT | DEF_SAVEGLOBAL, 70, long_name);
    ProcessResult first = Spawn(w, "{ classname worldspawn origin \"3e38 -3e38 3e38\" }", "past");
    ASSERT_EQ(first.status, 0);
    // The globals block is written last, so the last opening brace in the output marks its start.
    size_t globals = first.output.rfind("{\n");
    EXPECT_NE(first.output.find("\"" + long_name + "\" \"0.000000\"\n", globals), std::string::npos);
    size_t origin = first.output.find("\"origin\" \"");
    ASSERT_NE(origin, std::string::npos) << first.output;
    // Written with six decimals, 3e38 takes 46 characters and -3e38 takes 47, so the vector text
    // is 141 characters long with its two spaces. The whole line is 152 characters, and the
    // comparison is 140 against 127.
    EXPECT_GT(first.output.find('\n', origin) - origin - 12, 127u) << first.output;

    // The written text is split into its entity blocks and its globals block, and each part is fed
    // back alone, so that each limit is hit in a run of its own.
    std::string entities = first.output.substr(first.output.find("{\n"), globals - first.output.find("{\n"));
    EXPECT_EQ(Spawn(w, entities, "past-entities").output,
              "Error:ED_ParseFieldValue: vector text longer than 127 characters\n");
    std::string saved = TempPath("past.globals");
    std::ofstream(saved, std::ios::binary) << first.output.substr(globals);
    // A key in a globals block may have 63 characters, far fewer than the 255 of an entity key, so
    // the name of 64 is refused.
    ProcessResult again = Spawn(w, "{ classname worldspawn }", "past-globals", " --globals " + saved);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "Error:ED_ParseGlobals: key longer than 63 characters\n");
}

TEST(Spawn, UsageErrorsExitWithTwo) {
    std::string tool = std::string(PROGSTOOL_BIN) + " spawn";
    // Every args text starts with a space because it is joined directly to the command. With
    // --globals g a, the option takes g as its value, a becomes the program, and the entity file
    // is missing. Standard input counts as used whichever argument names it with a dash.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"", "missing PROGRAM"},
        {" a", "missing ENTITYFILE"},
        {" a b c", "unexpected argument 'c'"},
        {" a b --globals", "--globals needs a value: --globals=GLOBALSFILE"},
        {" a b --bogus", "unknown option '--bogus'"},
        {" --globals g a", "missing ENTITYFILE"},
        {" a b -o x -o y", "'-o' given twice"},
        {" - -", "standard input can be read only once"},
        {" a - --globals -", "standard input can be read only once"},
    };
    for (const auto& c : cases) {
        // Usage errors exit with 2 and print only on standard error, while a run that fails on its
        // files or their content exits with 1. The arguments are checked before the named files
        // matter.
        ProcessResult r = RunKeepingErrors(tool + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.output, "") << c.args;
        EXPECT_EQ(r.errors, std::string("progstool spawn: ") + c.message +
                                "\nTry 'progstool spawn --help' for more information.\n")
            << c.args;
    }
    ProcessResult help = RunCommand(tool + " --help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // help text begins with the usage line.
    EXPECT_EQ(help.output.rfind("usage: progstool spawn", 0), 0u);
}

// Programs whose records have no string in field word 0, or no field at all.
TEST(Spawn, ClassNameWordThatIsNoStringOrNoField) {
    ProgramWriter floats = SpawnProgram();
    // The replaced definition leaves word 0 without a string field. The record then gets the
    // message for a missing spawn function, not the one for a missing class name, and is released.
    floats.fielddefs[1] = {TYPE_FLOAT, 0, floats.String("mass")};  // word 0 is a float now
    ProcessResult r = Spawn(floats, "{ mass 1 }", "floatclass");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "No spawn function for:\n\nEDICT 0:\nmass             1.0\n0 entities inhibited\n{\n}\n" +
                            std::string(kZeroGlobals));

    // Built from nothing instead of the fixture, this program defines no fields and no saved
    // globals.
    ProgramWriter none;
    none.Op(OP_DONE);
    none.Main(none.Function("main"));
    none.Op(OP_RETURN, 0);
    r = Spawn(none, "{ a 1 } { }", "nofields");
    EXPECT_EQ(r.status, 0);
    // Record 0, whose only key names no field, is dumped under its number, while the empty block's
    // record 1 is dumped as FREE. The three empty blocks are the two released records and a
    // globals block with nothing in it.
    EXPECT_EQ(r.output,
              "'a' is not a field\nNo classname for:\n\nEDICT 0:\n"
              "No classname for:\nFREE\n"
              "0 entities inhibited\n{\n}\n{\n}\n{\n}\n");
}

}  // namespace
