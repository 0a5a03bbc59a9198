// Reading a design file into the inputs it gives, as the window and the
// page open one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design_file.h"
#include "design_json.h"

namespace korvan::batch {
namespace {

using design::Field;

TEST(ReadDesignFile, GivesTheCircuitTheTextsAndTheOtherMembers) {
    const auto read = ReadDesignFile(
        R"({"kind": "three-phase-bridge", "res": 1e3, "note": "mine", "line_volt": "400",)"
        R"( "cap": "2m2", "saved_by": 2})");
    ASSERT_TRUE(std::holds_alternative<DesignFileContents>(read)) << std::get<std::string>(read);
    const DesignFileContents& contents = std::get<DesignFileContents>(read);
    EXPECT_EQ(contents.circuit, design::Circuit::three_phase_bridge);
    // In the order of the fields; a number as it is written.
    std::vector<std::pair<Field, std::string>> expected = {
        {Field::line_volt, "400"}, {Field::cap, "2m2"}, {Field::res, "1e3"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents.texts, expected);
    EXPECT_EQ(contents.unknown, (std::vector<std::string>{"note", "saved_by"}));
}

TEST(ReadDesignFile, RefusesWhatHoldsNoDesignInRectcalcsWords) {
    struct Case {
        std::string_view text;
        std::string_view problem;
    };
    const Case cases[] = {
        {R"({"kind": "bridge", "volt": 12)", "not a valid JSON text"},
        {R"([1, 2])", "expected a JSON object"},
        {R"({"kind": "bridge", "volt": 12, "volt": 15, "cap": 1e-3, "res": 47})",
         R"(duplicate member "volt"; give each member once)"},
        {R"({"volt": 12, "cap": 1e-3, "res": 47})", "kind: missing"},
        {R"({"kind": 3, "volt": 12, "cap": 1e-3, "res": 47})", "kind: expected a text"},
        {R"({"kind": "bridge", "volt": [12], "cap": 1e-3, "res": 47})",
         "volt: expected a number or a text"},
        {R"({"kind": "bridge", "cap": 1e-3, "res": 47})",
         "give one of volt, line_volt and target_voltage"},
        {R"({"kind": "bridge", "volt": 12, "res": 47})", "give one of cap and ripple"},
    };
    for (const Case& c : cases) {
        const auto read = ReadDesignFile(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.text;
        EXPECT_EQ(std::get<std::string>(read), c.problem) << c.text;
    }
    const auto unknown_kind = ReadDesignFile(R"({"kind": "doubler"})");
    ASSERT_TRUE(std::holds_alternative<std::string>(unknown_kind));
    EXPECT_EQ(std::get<std::string>(unknown_kind).rfind("kind: 'doubler' is not a kind", 0), 0u)
        << std::get<std::string>(unknown_kind);
}

// A member of another name may be given twice (it is not read); at most
// kMaxUnknownMembers of them are named.
TEST(ReadDesignFile, NamesAtMostSoManyOtherMembers) {
    std::string text = R"({"kind": "bridge", "volt": 12, "cap": 1e-3, "res": 47)";
    for (std::size_t i = 0; i < kMaxUnknownMembers + 10; ++i) {
        text += ", \"extra" + std::to_string(i) + "\": 1";
    }
    text += R"(, "extra0": 2})";
    const auto read = ReadDesignFile(text);
    ASSERT_TRUE(std::holds_alternative<DesignFileContents>(read)) << std::get<std::string>(read);
    const std::vector<std::string>& unknown = std::get<DesignFileContents>(read).unknown;
    ASSERT_EQ(unknown.size(), kMaxUnknownMembers);
    EXPECT_EQ(unknown.front(), "extra0");
    EXPECT_EQ(unknown.back(), "extra" + std::to_string(kMaxUnknownMembers - 1));
}

// A form's texts run as the request line of the same texts as JSON strings
// does: the same answer, or the same problem.
TEST(SolveDesignTexts, AnswersAsTheRequestLineOfTheTexts) {
    using C = design::Circuit;
    struct Case {
        C circuit;
        std::vector<std::pair<Field, std::string>> texts;
        char separator;
    };
    const Case cases[] = {
        {C::bridge, {{Field::volt, "12"}, {Field::cap, "2200u"}, {Field::res, "47"}}, '\0'},
        {C::full_wave,
         {{Field::target_voltage, "12,5"}, {Field::ripple, "0,5"}, {Field::load_current, "1"}},
         ','},
        {C::three_phase_bridge,
         {{Field::line_volt, "400"},
          {Field::cap, "1m"},
          {Field::res, "1k"},
          {Field::mains_tolerance, "-15/+10"}},
         '\0'},
        {C::bridge, {{Field::volt, "12x"}, {Field::cap, "2200u"}, {Field::res, "47"}}, '\0'},
        {C::bridge, {{Field::volt, "12"}, {Field::res, "47"}}, '\0'},
        {C::half_wave,
         {{Field::volt, "1"}, {Field::drop, "5"}, {Field::cap, "1m"}, {Field::res, "47"}},
         '\0'},
    };
    for (const Case& c : cases) {
        std::string line = "{\"kind\": \"" + std::string(design::CircuitName(c.circuit)) + "\"";
        for (const auto& [field, text] : c.texts) {
            line += ", \"" + std::string(design::FieldKey(field)) + "\": \"" + text + "\"";
        }
        line += "}";
        SCOPED_TRACE(line);
        design::Answer by_line, by_texts;
        DesignProblem line_problem, texts_problem;
        const bool line_answered = SolveDesignJsonLine(line, c.separator, by_line, line_problem);
        const bool texts_answered =
            SolveDesignTexts(c.circuit, c.texts, c.separator, by_texts, texts_problem);
        ASSERT_EQ(texts_answered, line_answered);
        if (line_answered) {
            std::string a, b;
            AppendDesignAnswer(a, by_line);
            AppendDesignAnswer(b, by_texts);
            EXPECT_EQ(b, a);
        } else {
            EXPECT_EQ(texts_problem.error, line_problem.error);
            EXPECT_EQ(texts_problem.field, line_problem.field);
            EXPECT_EQ(texts_problem.message, line_problem.message);
        }
    }
}

}  // namespace
}  // namespace korvan::batch
