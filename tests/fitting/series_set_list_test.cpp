// The set list of a monitored series, parsed from text in both forms, and the summary file written at its
// end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fitting/series_set_list.h"

namespace {

// A record as "field|field|...;first,last,step".
std::string Describe(const TSeriesRecord& r) {
    // The bar is put in only once the text is not empty, so it separates fields and never leads. A
    // list record with one field and no scan numbers reads "list.RA1;0,0,0".
    std::string text;
    for (const std::string& f : r.fields)
        text += (text.empty() ? "" : "|") + f;
    return text + ";" + std::to_string(r.nFirst) + "," + std::to_string(r.nLast) + "," +
           std::to_string(r.nStep);
}

} // namespace

TEST(SeriesSetListTest, ParsesBothFormsAndRefusesMalformedRecords) {
    // Exactly the allowed length, to test both sides of the bound: as it stands it is accepted,
    // and with one more x it is refused.
    const std::string longest(std::size_t(kMaxSeriesFieldLength), 'x');
    struct Case {
        const char* name;
        bool bListOfLists;
        std::string text;
        bool bParsed;
        std::vector<std::string> records;
    };
    // Blanks and tabs separate fields, so a scan record needs exactly five and a list record
    // exactly one; "/data/run 2/list.RA2" splits in two and is refused. A slash is refused in a
    // stem but allowed in a list path, while ".." is refused in both. A refused list expects no
    // records at all, even when a good line came first. An unfinished last line is dropped without
    // refusing the list.
    const Case cases[] = {
        {"scan numbers",
         false,
         "a RA1 1 30 2\nNone\tRA2  5 9 1\n",
         true,
         {"a|RA1|1|30|2;1,30,2", "None|RA2|5|9|1;5,9,1"}},
        {"windows line ends",
         false,
         "a RA1 1 3 1\r\nb RA2 2 4 1\r\n",
         true,
         {"a|RA1|1|3|1;1,3,1", "b|RA2|2|4|1;2,4,1"}},
        {"empty and blank lines skipped", false, "\n  \na RA1 1 3 1\n\n", true, {"a|RA1|1|3|1;1,3,1"}},
        {"last line without line end is not read",
         false,
         "a RA1 1 3 1\nb RA1 1 3 1",
         true,
         {"a|RA1|1|3|1;1,3,1"}},
        {"numbers at the bound",
         false,
         "a RA1 -1000000000 1000000000 1\n",
         true,
         {"a|RA1|-1000000000|1000000000|1;-1000000000,1000000000,1"}},
        {"number beyond the bound", false, "a RA1 1 1000000001 1\n", false, {}},
        {"four fields", false, "a RA1 1 3\n", false, {}},
        {"six fields", false, "a RA1 1 3 1 7\n", false, {}},
        {"not an integer", false, "a RA1 1 3.5 1\n", false, {}},
        {"not a number", false, "a RA1 1 x 1\n", false, {}},
        {"separator in the stem", false, "d/a RA1 1 3 1\n", false, {}},
        {"backslash in the extension", false, "a x\\RA1 1 3 1\n", false, {}},
        {"parent folder in the stem", false, "..a RA1 1 3 1\n", false, {}},
        {"a bad record refuses the whole list", false, "a RA1 1 3 1\nb RA1 1 3\n", false, {}},
        {"a list path with a blank", true, "list.RA1\n/data/run 2/list.RA2\n", false, {}},
        {"list files, absolute and relative",
         true,
         "list.RA1\n/data/run2/list.RA2\n",
         true,
         {"list.RA1;0,0,0", "/data/run2/list.RA2;0,0,0"}},
        {"parent folder in a list path", true, "../list.RA1\n", false, {}},
        {"longest field", true, longest + "\n", true, {longest + ";0,0,0"}},
        {"field too long", true, longest + "x\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSeriesSetList list = ParseSeriesSetList(c.text, c.bListOfLists);
        EXPECT_EQ(list.bParsed, c.bParsed);
        EXPECT_FALSE(list.bTooMany);
        std::vector<std::string> records;
        for (const TSeriesRecord& r : list.records)
            records.push_back(Describe(r));
        EXPECT_EQ(records, c.records);
    }
}

TEST(SeriesSetListTest, KeepsAtMostAThousandSets) {
    std::string text;
    for (int n = 1; n <= kMaxSeriesSets; ++n)
        text += "list" + std::to_string(n) + ".RA1\n";
    // Exactly the maximum is still a complete list, so bTooMany stays false; only a further record
    // sets it.
    TSeriesSetList list = ParseSeriesSetList(text, true);
    EXPECT_EQ(list.records.size(), std::size_t(kMaxSeriesSets));
    EXPECT_FALSE(list.bTooMany);
    // one more: the first thousand kept, the rest not read (a bad record after them is not seen)
    list = ParseSeriesSetList(text + "one_more.RA1\n../bad\n", true);
    // A record with ".." refuses a list, so a true bParsed shows that reading stopped at the
    // surplus record, before the bad one.
    EXPECT_TRUE(list.bParsed);
    EXPECT_TRUE(list.bTooMany);
    ASSERT_EQ(list.records.size(), std::size_t(kMaxSeriesSets));
    EXPECT_EQ(list.records.back().fields[0], "list1000.RA1");
}

// A scan file of a scan-number set is named "<stem><%05d>.<extension>" and by no other spelling of its
// number.
TEST(SeriesSetListTest, ScanNumberOfAFileNameOnlyInTheFiveDigitForm) {
    struct Case {
        const char* name;
        bool bTaken;
        int number;
    };
    // The format pads to at least five characters, counting the sign: 123456 keeps its six digits
    // and -5 becomes -0005. "000001" has the value 1, but 1 is written 00001, so the name is
    // refused. The eleven nines do not fit a 32-bit int. Stem and extension must match exactly,
    // including upper and lower case.
    const Case cases[] = {
        {"run00001.RA1", true, 1},  {"run12345.RA1", true, 12345},    {"run123456.RA1", true, 123456},
        {"run-0005.RA1", true, -5}, {"run000001.RA1", false, 0},      {"run1.RA1", false, 0},
        {"run00001.ra1", false, 0}, {"run00001.RA1.bak", false, 0},   {"run.RA1", false, 0},
        {"ru00001.RA1", false, 0},  {"run+0001.RA1", false, 0},       {"run 0001.RA1", false, 0},
        {"run0000x.RA1", false, 0}, {"run99999999999.RA1", false, 0}, {"run-", false, 0},
    };
    for (const Case& c : cases) {
        int number = 0;
        EXPECT_EQ(ScanNumberOfFileName(c.name, "run", "RA1", number), c.bTaken) << c.name;
        // The number is compared only for an accepted name; what a refused name leaves in it is
        // not part of the test.
        if (c.bTaken) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }
    // With an empty stem the digits start at the first character of the name.
    int number = 0;
    EXPECT_TRUE(ScanNumberOfFileName("00007.IP1", "", "IP1", number)) << "an empty stem";
    EXPECT_EQ(number, 7);
}

TEST(SeriesSetListTest, FinishFileHasOneLinePerSet) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvex_series_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "distFinis.txt").string();
    // The path in the first member does not appear in the expected text: a line holds the second
    // member and the three numbers, separated by tabs and with six decimals, so 0.0125 is written
    // as 0.012500. The all-zero set still gets its line.
    const std::vector<TSeriesSet> sets = {
        {"/d/list_1.RA1", "aRA1", 0.0125f, 6.05f, 1.25f},
        {"/d/list_2.RA1", "RA2", 0, 0, 0},
    };
    // Stops the test on failure, since reading back a file that was not written would prove
    // nothing.
    ASSERT_TRUE(WriteSeriesFinishFile(path, sets));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "aRA1\t0.012500\t6.050000\t1.250000\n"
                          "RA2\t0.000000\t0.000000\t0.000000\n");
    // The folder "none" does not exist and the writer does not create it, so the failed opening
    // has to come back as false.
    EXPECT_FALSE(WriteSeriesFinishFile((folder / "none" / "distFinis.txt").string(), sets));
    std::filesystem::remove_all(folder);
}
