// tools/tool_test_report.cpp: the reports of progstool test: text for a reader,
// TAP version 13 for prove and TAP consumers, JUnit XML for CI systems.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tools/value_texts.h"
#include "tools/tool_test.h"

namespace {

// The lines of [text]; a last line without its line end counts as a line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The length of the well-formed UTF-8 sequence at [s][i] (2 to 4 bytes, no
// overlong form, no surrogate, nothing above U+10FFFF, not U+FFFE or U+FFFF,
// which XML refuses), or 0.
size_t Utf8Length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t code;
    if (c >= 0xC2 && c <= 0xDF) n = 2, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, code = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; k++) {
        const unsigned char next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return n;
}

// [text] inside XML quotes or between tags: the five special characters as
// references, the rest as TOOL_TestSafeText gives it.
std::string Xml(const std::string& text) {
    std::string out;
    for (char c : TOOL_TestSafeText(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#10;"; break;  // kept inside an attribute, where a plain line end reads as a blank
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

// [text] as a YAML double-quoted scalar on one line. A blank behind a colon
// is written \x20: the TAP reader of prove takes "- "a: b"" for a mapping.
std::string YamlQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : TOOL_TestSafeText(text)) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == ' ' && out.back() == ':') out += "\\x20";
        else out += c;
    }
    return out + "\"";
}

// A TAP description: [name] with the control bytes and "#", which would
// start a directive, as \xhh.
std::string TapName(const std::string& name) { return TOOL_EscapeControls(name, "#"); }

// The FAIL line's text behind the name: the message, in setup or not, and the place.
std::string FailureLine(const TOOL_TestResult& r) {
    std::string line = (r.in_setup ? "in setup: " : "") + r.message;
    if (!r.place.empty()) line += " (" + r.place + ")";
    return line;
}

// The note behind a test's output that was cut.
std::string CutNote(const TOOL_TestResult& r) {
    return "[" + std::to_string(r.output_cut) + " more bytes printed, not kept]";
}

// Whether the output of [r] goes into the report.
bool ShowsOutput(const TOOL_TestReport& report, const TOOL_TestResult& r) {
    return (r.status == TEST_FAILED || report.verbose) && (!r.output.empty() || r.output_cut);
}

// Writes [text] under the heading [title], each line indented, its control
// bytes as \xhh so that no line poses as one of the report.
void TextBlock(FILE* out, const char* title, const std::string& text) {
    fprintf(out, "  %s:\n", title);
    for (const std::string& line : Lines(text)) fprintf(out, "    %s\n", TOOL_EscapeControls(line).c_str());
}

// The text report's lines of [r]: ok or FAIL with the message, the
// failure's report and the output; nothing for a skipped test.
void TextTest(TOOL_TestReport* report, const TOOL_TestResult& r) {
    FILE* out = report->out;
    if (r.status == TEST_SKIPPED) return;  // counted in the summary only
    const std::string name = TOOL_EscapeControls(r.name);
    if (r.status == TEST_PASSED) {
        fprintf(out, "ok   %s\n", name.c_str());
    } else {
        fprintf(out, "FAIL %s: %s\n", name.c_str(), TOOL_EscapeControls(FailureLine(r)).c_str());
        if (!r.report.empty()) TextBlock(out, "report", r.report);
    }
    if (ShowsOutput(*report, r)) {
        std::string output = r.output;
        if (r.output_cut) output += (output.empty() || output.back() == '\n' ? "" : "\n") + CutNote(r);
        TextBlock(out, "output", output);
    }
}

// Writes [key] and the lines of [text] as a YAML list of quoted lines.
void YamlLines(FILE* out, const char* key, const std::string& text) {
    fprintf(out, "  %s:\n", key);
    for (const std::string& line : Lines(text)) fprintf(out, "    - %s\n", YamlQuoted(line).c_str());
}

// The TAP lines of [r], the [number]th test: its ok or not ok line, and a
// YAML block with the failure and the output.
void TapTest(TOOL_TestReport* report, size_t number, const TOOL_TestResult& r) {
    FILE* out = report->out;
    const std::string name = TapName(r.name);
    if (r.status == TEST_SKIPPED) {
        fprintf(out, "ok %zu - %s # SKIP not chosen by --filter\n", number, name.c_str());
        return;
    }
    fprintf(out, "%s %zu - %s\n", r.status == TEST_PASSED ? "ok" : "not ok", number, name.c_str());
    const bool output = ShowsOutput(*report, r);
    if (r.status == TEST_PASSED && !output) return;
    fprintf(out, "  ---\n");
    if (r.status == TEST_FAILED) {
        fprintf(out, "  message: %s\n  severity: fail\n  kind: %s\n", YamlQuoted(r.message).c_str(),
                YamlQuoted(r.kind).c_str());
        if (r.in_setup) fprintf(out, "  phase: setup\n");
        if (!r.place.empty()) fprintf(out, "  at: %s\n", YamlQuoted(r.place).c_str());
        if (!r.report.empty()) YamlLines(out, "report", r.report);
    }
    if (output) {
        if (!r.output.empty()) YamlLines(out, "output", r.output);
        if (r.output_cut) fprintf(out, "  output_not_kept: %llu\n", static_cast<unsigned long long>(r.output_cut));
    }
    fprintf(out, "  ...\n");
}

// The testcase element of [r], kept in [report] until the end.
void JunitTest(TOOL_TestReport* report, const TOOL_TestResult& r) {
    std::string& x = report->cases;
    char time[32];
    snprintf(time, sizeof time, "%.3f", r.seconds);
    x += "    <testcase name=\"" + Xml(r.name) + "\" classname=\"" + Xml(report->classname) + "\" time=\"" +
         (r.status == TEST_SKIPPED ? "0.000" : time) + "\"";
    const bool output = ShowsOutput(*report, r);
    if (r.status == TEST_PASSED && !output) {
        x += "/>\n";
        return;
    }
    x += ">\n";
    if (r.status == TEST_SKIPPED) x += "      <skipped message=\"not chosen by --filter\"/>\n";
    if (r.status == TEST_FAILED) {
        std::string body = r.place.empty() ? "" : "at " + r.place + "\n";
        if (r.in_setup) body += "in setup\n";
        body += r.report;
        x += "      <failure message=\"" + Xml(r.message) + "\" type=\"" + Xml(r.kind) + "\">";
        for (const std::string& line : Lines(body)) x += Xml(line) + "\n";
        x += "</failure>\n";
    }
    if (output) {
        std::string text = r.output;
        if (r.output_cut) text += (text.empty() || text.back() == '\n' ? "" : "\n") + CutNote(r);
        x += "      <system-out>";
        for (const std::string& line : Lines(text)) x += Xml(line) + "\n";
        x += "</system-out>\n";
    }
    x += "    </testcase>\n";
}

}  // namespace

std::string TOOL_TestSafeText(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n') {
            out += static_cast<char>(c);
            i++;
        } else if (size_t n = c >= 0x80 ? Utf8Length(bytes, i) : 0) {
            out.append(bytes, i, n);
            i += n;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            i++;
        }
    }
    return out;
}

void TOOL_BeginTestReport(TOOL_TestReport* report, size_t total) {
    report->total = total;
    if (report->format == TEST_FORMAT_TAP) fprintf(report->out, "TAP version 13\n1..%zu\n", total);
}

void TOOL_ReportTest(TOOL_TestReport* report, size_t number, const TOOL_TestResult& r) {
    if (r.status == TEST_PASSED) report->passed++;
    if (r.status == TEST_FAILED) report->failed++;
    if (r.status == TEST_SKIPPED) report->skipped++;
    report->seconds += r.seconds;
    switch (report->format) {
    case TEST_FORMAT_TEXT: TextTest(report, r); break;
    case TEST_FORMAT_TAP: TapTest(report, number, r); break;
    case TEST_FORMAT_JUNIT: JunitTest(report, r); break;
    }
}

void TOOL_EndTestReport(TOOL_TestReport* report, const std::string& summary) {
    FILE* out = report->out;
    if (report->format == TEST_FORMAT_TEXT) fprintf(out, "%s\n", summary.c_str());
    if (report->format == TEST_FORMAT_TAP) fprintf(out, "# %s\n", summary.c_str());
    if (report->format != TEST_FORMAT_JUNIT) return;
    char totals[160];
    snprintf(totals, sizeof totals, "tests=\"%zu\" failures=\"%zu\" errors=\"0\" skipped=\"%zu\" time=\"%.3f\"",
             report->total, report->failed, report->skipped, report->seconds);
    char stamp[32] = "";
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    fprintf(out, "<testsuites name=\"progstool test\" %s>\n", totals);
    fprintf(out, "  <testsuite name=\"%s\" %s timestamp=\"%s\">\n", Xml(report->suite).c_str(), totals, stamp);
    fputs(report->cases.c_str(), out);
    fprintf(out, "  </testsuite>\n</testsuites>\n");
}
