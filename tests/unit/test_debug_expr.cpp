// The debugger's expression language as `print` shows it: one table of
// cases, each an input, the state it is read in, and the value or the error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/case_names.h"
#include "support/process.h"

namespace {

// The program the cases read: globals of each kind, a field global that
// names no field, a text and an entity global whose words designate none,
// an entity with fields, a function with a parameter and a local, called
// from main.
const char* const kProgram = R"(.builtin spawn 5
.field string name
.field float health
.field vector origin
.global float amount = 10
.global vector home = '0 0 64'
.global string who = "Grunt"
.global entity thing
.global field badf = int:99
.global string lost = int:999999
.global entity ghost = int:3
.function show(float n)
    .local float twice
    MUL_F    n, 2, twice
    RETURN   twice
.end
.function main
    .local pointer p
    CALL0    spawn
    STORE_ENT RETURN, thing
    ADDRESS  thing, health, p
    STOREP_F 30, p
    ADDRESS  thing, name, p
    STOREP_S "Ogre", p
    ADDRESS  thing, origin, p
    STOREP_V home, p
    STORE_F  3, PARM0
    CALL1    show
    DONE
.end
)";

// The states a case is read in: the commands before its print.
const char* const kLoaded = "";                       // loaded, not run: initial values, an empty pool
const char* const kInShow = "break show\nrun\n";      // stopped in show (n = 3, twice = 0), entity 1 made
const char* const kInMain = "break show\nrun\nup\n";  // the same stop, main's frame selected

struct ExprCase {
    const char* name;
    std::string input;
    const char* state;
    std::string shown;  // the value as print shows it after "$N = ", or the whole error line
};

// [text] [n] times.
std::string Repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += text;
    return out;
}

const ExprCase kCases[] = {
    // Binding and the order of a run of one level.
    {"product_before_sum", "1 + 2 * 3", kLoaded, "7"},
    {"parentheses", "(1 + 2) * 3", kLoaded, "9"},
    {"sum_left_to_right", "10 - 4 - 3", kLoaded, "3"},
    {"quotient_left_to_right", "12 / 4 / 3", kLoaded, "1"},
    {"minus_before_an_operand", "1 - -2 * -3", kLoaded, "-5"},
    {"comparisons_left_to_right", "3 > 2 > 0", kLoaded, "1"},
    {"and_before_or", "1 || 0 && 0", kLoaded, "1"},
    {"comparison_before_and", "1 + 1 == 2 && 3 >= 3", kLoaded, "1"},
    {"sum_before_comparison", "3 <= 1 + 2", kLoaded, "1"},
    {"quotient_before_sum", "1 + 4 / 2", kLoaded, "3"},
    {"difference_before_comparison", "1 < 3 - 1", kLoaded, "1"},
    {"comparison_before_and_first", "0 && 0 == 0", kLoaded, "0"},
    // Each comparison binds looser than a sum and tighter than &&, in one
    // left-to-right run with the others.
    {"equal_after_sum", "1 == 1 + 2", kLoaded, "0"},
    {"unequal_after_sum", "2 != 1 + 1", kLoaded, "0"},
    {"less_after_sum", "1 < 0 + 2", kLoaded, "1"},
    {"greater_after_sum", "2 > 1 + 1", kLoaded, "0"},
    {"greater_or_equal_after_sum", "1 >= 1 + 1", kLoaded, "0"},
    {"equal_then_less", "3 == 3 < 2", kLoaded, "1"},
    {"unequal_then_less", "3 != 2 < 1", kLoaded, "0"},
    {"less_then_equal", "2 < 3 == 1", kLoaded, "1"},
    {"less_or_equal_then_equal", "2 <= 3 == 1", kLoaded, "1"},
    {"greater_then_equal", "3 > 2 == 0", kLoaded, "0"},
    {"greater_or_equal_then_equal", "2 >= 2 == 0", kLoaded, "0"},
    // The program's arithmetic on its values.
    {"global", "amount / 4", kLoaded, "2.5"},
    {"dot_product", "'1 2 3' * '4 5 6'", kLoaded, "32"},
    {"dot_product_rounded_once", "'16777216 1 1' * '1 1 1'", kLoaded, "16777218"},
    {"scaled_on_the_left", "2 * home", kLoaded, "'0 0 128'"},
    {"scaled_on_the_right", "home * 0.5", kLoaded, "'0 0 32'"},
    {"vector_difference", "home - '1 1 1'", kLoaded, "'-1 -1 63'"},
    {"vector_sum", "home + '1 2 3'", kLoaded, "'1 2 67'"},
    {"negated_vector", "-home", kLoaded, "'-0 -0 -64'"},
    {"float_difference", "amount - 12", kLoaded, "-2"},
    {"component", "home.z - 60", kLoaded, "4"},
    // Truth and comparison by the program's rules: 1 or 0.
    {"not_vector", "!home", kLoaded, "0"},
    {"not_empty_text", "!\"\"", kLoaded, "1"},
    {"not_text", "!who", kLoaded, "0"},
    {"not_zero", "!-0", kLoaded, "1"},
    {"less", "1 < 2", kLoaded, "1"},
    {"not_less", "2 < 1", kLoaded, "0"},
    {"less_or_equal", "2 <= 2", kLoaded, "1"},
    {"not_less_or_equal", "3 <= 2", kLoaded, "0"},
    {"greater", "2 > 1", kLoaded, "1"},
    {"not_greater", "2 > 2", kLoaded, "0"},
    {"greater_or_equal", "2 >= 2", kLoaded, "1"},
    {"not_greater_or_equal", "1 >= 2", kLoaded, "0"},
    {"nan_less", "0 / 0 < 1", kLoaded, "1"},
    {"nan_less_or_equal", "0 / 0 <= 1", kLoaded, "1"},
    {"nan_greater", "0 / 0 > 1", kLoaded, "0"},
    {"nan_greater_or_equal", "0 / 0 >= 1", kLoaded, "0"},
    {"nan_equal", "0 / 0 == 1", kLoaded, "1"},
    {"unequal", "1 != 2", kLoaded, "1"},
    {"not_unequal", "2 != 2", kLoaded, "0"},
    {"text_by_content", "who == \"Grunt\"", kLoaded, "1"},
    {"text_unequal", "who != \"Grunt\"", kLoaded, "0"},
    {"vector_equal", "home == '0 0 64'", kLoaded, "1"},
    {"vector_unequal", "home == '0 1 64'", kLoaded, "0"},
    {"entity_with_number", "thing == 0", kLoaded, "1"},
    {"or_false", "0 || -0", kLoaded, "0"},
    {"and_true", "2 && \"x\"", kLoaded, "1"},
    {"and_false_right", "2 && 0", kLoaded, "0"},
    {"or_true_right", "0 || 3", kLoaded, "1"},
    {"and_skips_its_right", "0 && $99", kLoaded, "0"},
    {"or_skips_its_right", "1 || $99", kLoaded, "1"},
    {"and_takes_its_right", "1 && $99", kLoaded, "the value history is empty"},
    {"or_takes_its_right", "0 || $99", kLoaded, "the value history is empty"},
    // Fields, entities and the values a field global holds.
    {"field_of_a_number", "1.health", kLoaded, "0"},
    {"field_global", "health", kLoaded, ".health"},
    {"field_global_naming_no_field", "badf", kLoaded, "<bad field 99>"},
    {"field_of_an_entity", "thing.health * 2", kInShow, "60"},
    {"text_field", "thing.name", kInShow, "\"Ogre\""},
    {"field_component", "thing.origin.z", kInShow, "64"},
    {"field_of_entity_one", "1.name == \"Ogre\"", kInShow, "1"},
    {"entity_by_number", "thing == 1", kInShow, "1"},
    {"entity_equal", "thing == thing", kInShow, "1"},
    {"fields_unequal", "health == name", kLoaded, "0"},
    {"text_designating_none", "who == lost", kLoaded, "'==' at column 5: a text reference designates no text"},
    {"entity_designating_none", "ghost.name", kLoaded, "'ghost' holds no entity of the pool (3)"},
    {"entity_designating_none_is_no_number", "ghost == 0", kLoaded, "0"},
    {"no_such_field", "thing.nosuch", kInShow, "no field called 'nosuch'"},
    {"no_such_entity", "9999.name", kInShow, "no entity 9999 (entities are 0 to 255)"},
    {"field_of_a_float", "amount.name", kLoaded, "'amount' is a float, not an entity or a vector"},
    {"no_such_component", "home.w", kLoaded, "a vector has the components x, y and z, not 'w' at column 6"},
    // The frame: a parameter and a local of show, out of reach from main.
    {"parameter_and_local", "n * 10 + twice", kInShow, "30"},
    {"local_of_another_frame", "n", kInMain, "'n' is a local of show, not of main"},
    {"local_of_the_frame", "p", kInMain, "pointer to entity 1 .origin"},
    // Operands of the wrong type: the operator, its column, the types.
    {"text_plus_float", "\"a\" + 1", kLoaded, "'+' at column 5 takes two floats or two vectors (string and float)"},
    {"vector_minus_float", "home - 1", kLoaded, "'-' at column 6 takes two floats or two vectors (vector and float)"},
    {"minus_of_a_text", "1 + -\"a\"", kLoaded, "'-' at column 5 takes a float or a vector, not a string"},
    {"product_of_texts", "who * 2", kLoaded, "'*' at column 5 takes floats and vectors (string and float)"},
    {"quotient_of_a_vector", "home / 2", kLoaded, "'/' at column 6 takes two floats (vector and float)"},
    {"ordered_texts", "who < \"b\"", kLoaded, "'<' at column 5 compares two floats (string and string)"},
    {"ordered_vectors", "home >= home", kLoaded, "'>=' at column 6 compares two floats (vector and vector)"},
    {"equal_of_two_types", "who == 1", kLoaded, "'==' at column 5 compares values of one type (string and float)"},
    {"unequal_of_two_types", "home != 1", kLoaded, "'!=' at column 6 compares values of one type (vector and float)"},
    // Malformed text: the token and its column.
    {"word_without_number", "1 + #x + 2", kLoaded, "expected a word number after '#' at column 5, found '#x'"},
    {"unknown_character", "1 @ 2", kLoaded, "unexpected '@' at column 3"},
    {"single_equals", "1 = 2", kLoaded, "unexpected '=' at column 3"},
    {"single_ampersand", "1 &&& 2", kLoaded, "unexpected '&' at column 5"},
    {"split_operator", "1 < = 2", kLoaded, "unexpected '=' at column 5"},
    {"not_between_operands", "1 ! 2", kLoaded, "unexpected '!' at column 3"},
    {"missing_operand", "amount +", kLoaded, "expected a value at column 9, found end of expression"},
    {"unclosed", "(amount", kLoaded, "expected ')' at column 8, found end of expression"},
    {"unopened", "amount ) 1", kLoaded, "unexpected ')' at column 8"},
    {"dot_without_name", "home.(x)", kLoaded, "unexpected '(' at column 6"},
    {"two_values", "1 2", kLoaded, "unexpected '2' at column 3"},
    {"number_run_into_a_name", "1 + 12ab", kLoaded, "malformed number '12a' at column 5"},
    {"exponent_without_digits", "1e", kLoaded, "malformed number '1e' at column 1"},
    {"history_without_number", "1 + $x", kLoaded, "expected a value number after '$' at column 5, found '$x'"},
    {"history_zero", "$0", kLoaded, "expected a value number after '$' at column 1, found '$0'"},
    {"unterminated_text", "1 + \"ab\\\"", kLoaded, "unterminated text at column 5"},
    {"vector_of_two", "'1 2'", kLoaded, "malformed vector '1 2' at column 1: expected 'X Y Z'"},
    {"vector_of_four", "'1 2 3 4'", kLoaded, "malformed vector '1 2 3 4' at column 1: expected 'X Y Z'"},
    {"vector_with_a_name", "'1 2 x'", kLoaded, "malformed vector '1 2 x' at column 1: expected 'X Y Z'"},
    // Numbers and texts as written.
    {"exponent", "1e2 + 1E+1 + 5e-1", kLoaded, "110.5"},
    {"fraction_alone", ".5 + 3.", kLoaded, "3.5"},
    {"text_escapes", "\"a\\tb\\n\\\"\"", kLoaded, "\"a\\tb\\n\\\"\""},
    {"word_zero", "#0 == 0", kLoaded, "1"},
    {"last_word", "#63", kLoaded, "3"},  // the constant 3 of main
    {"word_past_the_store", "#64", kLoaded, "no global word #64 (the store has 64 words)"},
    // The depth bound: 200 levels of each kind are read, the token past them is named.
    {"parentheses_at_the_bound", Repeat("(", 200) + "1" + Repeat(")", 200), kLoaded, "1"},
    {"parentheses_past_the_bound", Repeat("(", 201) + "1" + Repeat(")", 201), kLoaded,
     "expression nested too deeply at '(' (column 201): at most 200 levels"},
    {"signs_at_the_bound", Repeat("-", 199) + "!0", kLoaded, "-1"},
    {"signs_past_the_bound", Repeat("!", 201) + "0", kLoaded,
     "expression nested too deeply at '!' (column 201): at most 200 levels"},
    {"sum_at_the_bound", Repeat("1+", 200) + "1", kLoaded, "201"},
    {"sum_past_the_bound", Repeat("1+", 201) + "1", kLoaded,
     "expression nested too deeply at '+' (column 402): at most 200 levels"},
    {"long_sum", Repeat("1+", 19999) + "1", kLoaded,
     "expression nested too deeply at '+' (column 402): at most 200 levels"},
    {"long_comparison", Repeat("1<", 20000) + "1", kLoaded,
     "expression nested too deeply at '<' (column 402): at most 200 levels"},
    {"nested_sums_at_the_bound", Repeat("1+(", 100) + Repeat("1+", 100) + "1" + Repeat(")", 100), kLoaded, "201"},
    {"nested_sums_past_the_bound", Repeat("1+(", 100) + Repeat("1+", 101) + "1" + Repeat(")", 100), kLoaded,
     "expression nested too deeply at '+' (column 2): at most 200 levels"},
    {"fields_at_the_bound", "home" + Repeat(".x", 200), kLoaded, "'home.x' is a float, not an entity or a vector"},
    {"fields_past_the_bound", "home" + Repeat(".x", 20000), kLoaded,
     "expression nested too deeply at '.' (column 405): at most 200 levels"},
};

// A failing case is named by its name, not by its bytes.
void PrintTo(const ExprCase& c, std::ostream* os) { *os << c.name; }

class Expression : public ::testing::TestWithParam<ExprCase> {};

// progstool debug reads the program, goes to the case's state and prints
// the input once; the line after the echo is the value or the error.
TEST_P(Expression, PrintShows) {
    const ExprCase& c = GetParam();
    static const std::string program = [] {
        std::string source = TempPath("expr.pasm"), out = TempPath("expr.dat");
        std::ofstream(source) << kProgram;
        ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " asm " + source + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        return out;
    }();
    std::string commands = TempPath(std::string("expr-") + c.name + ".commands");
    std::ofstream(commands) << c.state << "print " << c.input << "\n";
    ProcessResult r = RunKeepingErrors(std::string(PROGSTOOL_BIN) + " debug --commands " + commands + " " + program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    const std::string echo = "(progs) print " + c.input + "\n";
    size_t at = r.output.find(echo);
    ASSERT_NE(at, std::string::npos) << r.output.substr(0, 2000);
    std::string line = r.output.substr(at + echo.size());
    line = line.substr(0, line.find('\n'));
    if (line.rfind("$1 = ", 0) == 0) line = line.substr(5);
    EXPECT_EQ(line, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, Expression, ::testing::ValuesIn(kCases), CaseName());

// Conditions, watches and displays are parsed as print's expressions are:
// each too deep one is refused with the same line, columns counted in the
// expression itself, and the session goes on to stop at the breakpoint
// that has no condition.
TEST(ExpressionUses, RefuseTheSameWay) {
    std::string source = TempPath("expr-uses.pasm"), program = TempPath("expr-uses.dat");
    std::ofstream(source) << kProgram;
    ASSERT_EQ(RunCommand(std::string(PROGSTOOL_BIN) + " asm " + source + " -o " + program).status, 0);
    const std::string deep = Repeat("1+", 19999) + "1";
    const std::string refusal = "expression nested too deeply at '+' (column 402): at most 200 levels\n";
    std::string commands = TempPath("expr-uses.commands");
    std::ofstream(commands) << "break show if " << deep << "\nbreak show if  (1\nbreak show\ncondition 1 " << deep << "\nwatch "
                            << deep << "\ndisplay " << deep << "\nrun\ninfo breakpoints\n";
    ProcessResult r = RunCommand(std::string(PROGSTOOL_BIN) + " debug --commands " + commands + " " + program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "(progs) break show if " + deep + "\n" + refusal +
                            "(progs) break show if  (1\nexpected ')' at column 3, found end of expression\n"
                            "(progs) break show\nBreakpoint 1 at expr-uses.pasm:14, statement 1\n"
                            "(progs) condition 1 " + deep + "\n" + refusal +
                            "(progs) watch " + deep + "\n" + refusal +
                            "(progs) display " + deep + "\n" + refusal +
                            "(progs) run\n\nBreakpoint 1, show (n = 3) at expr-uses.pasm:14\n14\t    MUL_F    n, 2, twice\n"
                            "(progs) info breakpoints\nNum  Type        Disp  Enb  Hits  What\n"
                            "1    breakpoint  keep  y    1     show (statement 1)\n");
}

}  // namespace
