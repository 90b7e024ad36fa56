/*
 * Runs the command line parser on made-up argument lists and checks what it reports. A helper
 * binds five switches to the fields of one result, reads the arguments against them and collects
 * the status and both output streams, so a test needs just one call. Status -1 means the values
 * were taken, 0 that help was printed and 2 that the line was refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "perf/command_line.h"

namespace {

// What a command line read: its status, what it printed and the values.
struct ReadResult {
    int status = 0;
    std::string out, err;
    bool flag = false;
    int n = 5;
    float z = 1.0f;
    int x = -1, y = -1;
    std::string text;
};

std::string Contents(std::FILE* f)
{
    std::string s;
    // Reading must start at the top, as writing leaves the position at the end. The file is closed
    // here, so a caller can't use it again.
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
}

ReadResult ReadArgs(std::vector<std::string> args)
{
    ReadResult r;
    PerfCommandLine commandLine("Measures nothing.");
    // Read stores through these references into r. The cell's own check refuses column 3, and its
    // bound of 16 lets 15 through but not 16.
    commandLine.Flag("--flag", "a switch", r.flag)
        .Int("--n", "<n>", "a count", r.n, 1, 9)
        .Number("--z", "<z>", "a zoom", r.z, 0.25f, 4.0f)
        .Cell("--at", "a cell", r.x, r.y, 16, [](int x, int) { return x != 3; })
        .Text("--text", "<text>", "a text", r.text);
    std::vector<char*> argv;
    // The pointers refer into args, which is taken by value and outlives the Read call.
    for (std::string& a : args)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    r.status = commandLine.Read(static_cast<int>(argv.size()), argv.data(), out, err);
    r.out = Contents(out);
    r.err = Contents(err);
    return r;
}

TEST(PerfCommandLine, RefusesUnknownSwitchesMissingAndBadValuesWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* named;  // what the one line on stderr names
    } const cases[] = {
        {{"/x/prog", "--bogus"}, "prog: unknown switch '--bogus'"},
        {{"prog", "stray"}, "unknown argument 'stray'"},
        {{"prog", "--flag", "--n"}, "--n needs a value"},
        {{"prog", "--n", "0"}, "'0' is not a value"},
        {{"prog", "--n", "10"}, "'10' is not a value"},
        {{"prog", "--n", "3x"}, "'3x'"},
        {{"prog", "--n", ""}, "''"},
        {{"prog", "--z", "5"}, "'5'"},
        {{"prog", "--z", "nan"}, "'nan'"},
        {{"prog", "--at", "3,4"}, "'3,4'"},  // refused by the program's own check
        {{"prog", "--at", "4,16"}, "'4,16'"},
        {{"prog", "--at", "4,5,"}, "'4,5,'"},
        {{"prog", "--at", "4"}, "'4'"},
        {{"prog", "--text", ""}, "''"},
    };
    for (const Case& c : cases) {
        const ReadResult r = ReadArgs(c.args);
        const std::string what = c.args.back();
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // The first line end must also be the last character. For empty output both sides would be
        // npos, so the check above is what demands a message.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

TEST(PerfCommandLine, TakesValuesAndAnswersHelpWithEverySwitch)
{
    // 9 and 15 are the highest values that the limits of --n and --at let through.
    ReadResult r = ReadArgs({"prog", "--n", "9", "--flag", "--z", "0.5", "--at", "4,15", "--text", "a b"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.n, 9);
    EXPECT_FLOAT_EQ(r.z, 0.5f);
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.y, 15);
    EXPECT_EQ(r.text, "a b");

    r = ReadArgs({"prog"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.n, 5);

    // Help wins wherever it stands, before any value is checked.
    for (const char* help : {"--help", "-h"}) {
        r = ReadArgs({"prog", "--bogus", "--n", "0", help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.out.rfind("usage: prog [switches]\n\nMeasures nothing.\n", 0), 0u) << r.out;
        for (const char* line : {"--flag ", "--n <n> ", "--z <z> ", "--at <x,y> ", "--text <text> ", "--help "})
            EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
}

}  // namespace
