// The design requests and answers of the batch protocol (batch/design_json.h):
// the reader's member lists, the shortest doubles, the checks of a request's
// choices, how library errors are classed, and a mutation run of whole lines
// whose answers are checked with an independent JSON parser.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "design_json.h"
#include "json_reader.h"
#include "json_writer.h"

namespace korvan::batch {
namespace {

using design::Field;
using Type = JsonMember::Type;

TEST(DesignJsonReader, MemberNamesFollowTheFieldKeys) {
    ASSERT_EQ(kDesignMemberNames.size(), 1 + design::kFieldCount);
    EXPECT_EQ(kDesignMemberNames[0], "kind");
    for (std::size_t i = 0; i < design::kFieldCount; ++i) {
        EXPECT_EQ(kDesignMemberNames[1 + i], design::FieldKey(static_cast<Field>(i)));
    }
}

TEST(DesignJsonReader, ReadsTheMembersAskedFor) {
    std::array<JsonMember, kDesignMemberNames.size()> members;
    std::optional<std::string> unknown;
    const auto shape = ReadJsonObject(
        R"({"kind": "bridge", "ripple": "0,5", "res": 4.7e1, "volt": null, "res_x": 1,)"
        R"( "cap": {"a": [1]}, "drop": "0.7", "drop": "\u00b5"})",
        kDesignMemberNames, members, unknown);
    ASSERT_EQ(shape, JsonRequest::Shape::kObject);
    EXPECT_EQ(unknown, "res_x");  // the first member of another name
    const auto member = [&](std::string_view name) {
        for (std::size_t i = 0; i < kDesignMemberNames.size(); ++i) {
            if (kDesignMemberNames[i] == name) {
                return members[i];
            }
        }
        ADD_FAILURE() << name;
        return JsonMember{};
    };
    EXPECT_EQ(member("kind").type, Type::kString);
    EXPECT_EQ(member("kind").text, "bridge");
    EXPECT_EQ(member("ripple").text, "0,5");
    EXPECT_EQ(member("res").type, Type::kNumber);
    EXPECT_EQ(member("res").text, "4.7e1");
    EXPECT_EQ(member("volt").type, Type::kOther);
    EXPECT_EQ(member("cap").type, Type::kOther);
    EXPECT_EQ(member("drop").text, "\xC2\xB5");  // the last one counts
    EXPECT_EQ(member("freq").type, Type::kAbsent);

    // Any other shape leaves every member absent, even those read before
    // the line turned out to be invalid.
    for (const std::string_view line :
         {R"({"kind": "bridge", "res": 1)", R"([{"kind": "x"}])", R"({"kind": "bridge"} x)", ""}) {
        ReadJsonObject(line, kDesignMemberNames, members, unknown);
        for (const JsonMember& m : members) {
            EXPECT_EQ(m.type, Type::kAbsent) << line;
        }
        EXPECT_FALSE(unknown) << line;
    }
}

TEST(DesignJsonReader, RectifierRequestsReadAsBefore) {
    struct Case {
        std::string_view line;
        JsonRequest::Shape shape;
        std::array<std::string_view, 4> texts;
    };
    const Case cases[] = {
        {R"({"kind":"bridge","drop":0.7,"volt":"6","res":1e3,"cap":1})",
         JsonRequest::Shape::kObject,
         {"bridge", "0.7", "6", "1e3"}},
        {R"( {"res": "8", "res": "9"} )", JsonRequest::Shape::kObject, {"", "", "", "9"}},
        {"[1, 2]", JsonRequest::Shape::kNotObject, {"", "", "", ""}},
        {R"({"kind": "bridge",})", JsonRequest::Shape::kInvalid, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const JsonRequest request = ReadJsonRequest(c.line);
        EXPECT_EQ(request.shape, c.shape) << c.line;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(request.members[i].text, c.texts[i]) << c.line;
        }
    }
}

TEST(DesignJsonReader, NamesTheFirstRepeatedMember) {
    struct Case {
        std::string_view line;
        std::optional<std::string> repeated;
    };
    const Case cases[] = {
        {R"({"kind": "bridge", "kind": "half-wave"})", "kind"},
        // The first member to come again, not the first one written.
        {R"({"volt": 1, "cap": 2, "cap": 2, "volt": 1})", "cap"},
        {R"({"res": 1, "res": "1", "res": null})", "res"},
        {R"({"kind": "bridge", "volt": 12, "cap": "1m", "res": 47})", std::nullopt},
        // Members of other names are refused by name anyway; members of a
        // nested object are not the request's.
        {R"({"x": 1, "x": 2, "kind": "bridge"})", std::nullopt},
        {R"({"kind": "bridge", "cap": {"res": 1, "res": 2}, "res": 3})", std::nullopt},
        // No object, no members.
        {R"({"kind": "bridge", "kind": "bridge")", std::nullopt},
        {R"([{"kind": "bridge", "kind": "bridge"}])", std::nullopt},
    };
    // One set of members through every line: what one line read is no
    // repeat in the next.
    std::array<JsonMember, kDesignMemberNames.size()> members;
    for (const Case& c : cases) {
        std::optional<std::string> unknown;
        std::optional<std::string> repeated = "left from before";
        ReadJsonObject(c.line, kDesignMemberNames, members, unknown, &repeated);
        EXPECT_EQ(repeated, c.repeated) << c.line;
    }
    // The last value still counts for a caller that does not ask.
    std::optional<std::string> unknown;
    ASSERT_EQ(ReadJsonObject(R"({"kind": "bridge", "kind": "half-wave"})", kDesignMemberNames,
                             members, unknown),
              JsonRequest::Shape::kObject);
    EXPECT_EQ(members[0].text, "half-wave");
}

TEST(EchoText, CutAfterSixtyCharactersBetweenSequences) {
    const std::string sixty(60, 'a');
    const std::string euro = "\xE2\x82\xAC";      // 3 bytes
    const std::string face = "\xF0\x9F\x98\x80";  // 4 bytes
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string faces;
    for (int i = 0; i < 61; ++i) {
        faces += face;
    }
    struct Case {
        std::string text;
        std::string shown;
        std::string note;
    };
    const Case cases[] = {
        {"", "", ""},
        {sixty, sixty, ""},
        {sixty + "b", sixty + ellipsis, " (61 bytes in all)"},
        // Characters are counted, not bytes.
        {sixty.substr(1) + euro, sixty.substr(1) + euro, ""},
        {sixty + euro, sixty + ellipsis, " (63 bytes in all)"},
        {sixty.substr(1) + euro + "b", sixty.substr(1) + euro + ellipsis, " (63 bytes in all)"},
        {faces, faces.substr(0, 240) + ellipsis, " (244 bytes in all)"},
        // Bytes that are no UTF-8 are cut all the same: at most four to a
        // character.
        {std::string(300, '\x80'), std::string(240, '\x80') + ellipsis, " (300 bytes in all)"},
        {std::string(1000000, '2'), std::string(60, '2') + ellipsis, " (1000000 bytes in all)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EchoCut(c.text), c.shown) << c.text.size();
        EXPECT_EQ(EchoNote(c.text), c.note) << c.text.size();
        EXPECT_EQ(QuotedEcho(c.text), "'" + c.shown + "'" + c.note) << c.text.size();
    }
}

TEST(AppendJsonDouble, ShortestTextThatReadsBack) {
    std::mt19937_64 random(15);
    std::vector<double> values = {0.0,    -0.0,
                                  0.1,    1e-300,
                                  5e-324, 1.7976931348623157e308,
                                  2.2e-3, 1e22,
                                  1e23,   123456789012345680.0};
    for (int i = 0; i < 200000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            values.push_back(value);
        }
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -53) * 1000.0);
    }
    std::string text;
    for (const double value : values) {
        text.clear();
        AppendJsonDouble(text, value);
        // The one text for machines, in JSON as in every file.
        ASSERT_EQ(text, design::FormatPlain(value));
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
        ASSERT_TRUE(nlohmann::json::accept(text)) << text;
        // No text with one significant digit fewer reads back to it.
        const std::string mantissa = text.substr(0, text.find('e'));
        std::string digits;
        for (const char c : mantissa) {
            if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
                digits += c;
            }
        }
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();  // the zeros of a whole number
        }
        if (digits.size() > 1) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2,
                          value);
            ASSERT_NE(std::strtod(shorter, nullptr), value) << text << " " << shorter;
        }
    }
    for (const double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        text.clear();
        AppendJsonDouble(text, value);
        EXPECT_EQ(text, "null");
    }
}

TEST(AppendJsonDouble, TheLayoutOfJavaScriptNumbers) {
    const struct {
        double value;
        std::string_view text;
    } cases[] = {
        {0.1, "0.1"},
        {0.0, "0"},
        {-0.0, "-0"},
        {4700, "4700"},
        {2.2e-3, "0.0022"},
        {2.2e-6, "0.0000022"},
        {2.2e-7, "2.2e-7"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.1579010148539527e19, "11579010148539527000"},
        {123456789012345680.0, "123456789012345680"},
        {5e-324, "5e-324"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        std::string text = "x";  // appended to, never replaced
        AppendJsonDouble(text, c.value);
        EXPECT_EQ(std::string_view(text).substr(1), c.text) << c.value;
        EXPECT_EQ(text[0], 'x');
    }
}

// The people's separator from the locale's: kept unless design texts give
// the character another part, then '.'.
TEST(PeopleDesignSeparator, KeepsWhatDesignTextsAllow) {
    const std::pair<char, char> cases[] = {{'.', '.'}, {',', ','}, {'\'', '\''}, {'/', '.'},
                                           {'%', '.'}, {':', '.'}, {'k', '.'},   {'E', '.'}};
    for (const auto& [locale, people] : cases) {
        EXPECT_EQ(batch::PeopleDesignSeparator(locale), people) << locale;
        EXPECT_EQ(batch::DesignSeparatorProblem(locale).empty(), locale == people) << locale;
    }
}

TEST(CheckDesignChoices, OneOfEachChoice) {
    struct Case {
        design::Circuit circuit;
        bool volt, line_volt, target, cap, ripple;
        std::string_view field;  // empty: the choices are right
        std::string_view command_line_message;
    };
    using C = design::Circuit;
    const Case cases[] = {
        {C::bridge, true, false, false, true, false, "", ""},
        {C::bridge, false, false, true, false, true, "", ""},
        {C::three_phase_bridge, false, true, false, true, false, "", ""},
        {C::three_phase_half_wave, false, true, false, false, true, "", ""},
        {C::bridge, false, false, false, true, false, "volt",
         "give one of --volt, --line-volt and --target-voltage"},
        {C::bridge, true, false, true, true, false, "target_voltage",
         "give only one of --volt, --line-volt and --target-voltage"},
        {C::bridge, false, true, true, true, false, "target_voltage",
         "give only one of --volt, --line-volt and --target-voltage"},
        {C::half_wave, false, true, false, true, false, "line_volt",
         "--line-volt is for the three-phase circuits; give --volt for half-wave"},
        {C::full_wave, true, false, false, false, false, "cap", "give one of --cap and --ripple"},
        {C::full_wave, true, false, false, true, true, "ripple",
         "give only one of --cap and --ripple"},
    };
    for (const Case& c : cases) {
        design::Request request;
        request.circuit = c.circuit;
        request.res = 1;
        if (c.volt)
            request.volt = 1;
        if (c.line_volt)
            request.line_volt = 1;
        if (c.target)
            request.target_voltage = 1;
        if (c.cap)
            request.cap = 1;
        if (c.ripple)
            request.ripple = 1;
        const auto problem = CheckDesignChoices(request, DesignNaming::kCommandLine);
        if (c.field.empty()) {
            EXPECT_FALSE(problem) << problem->message;
            continue;
        }
        ASSERT_TRUE(problem) << c.field;
        EXPECT_EQ(problem->error, "input");
        EXPECT_EQ(problem->field, c.field);
        EXPECT_EQ(problem->message, c.command_line_message);
        const auto json = CheckDesignChoices(request, DesignNaming::kJson);
        EXPECT_EQ(json->field, c.field);
        EXPECT_EQ(json->message.find("--"), std::string::npos) << json->message;
    }
}

// The supply by a whole nameplate in place of volt.
void GiveNameplate(design::Request& q) {
    q.volt.reset();
    q.rated_volt = 15;
    q.rated_va = 20;
    q.regulation = 10;
}

// Every rule of design::CheckChoices, as the command line words it and as
// Design does (which runs the same check first): the same input at fault,
// each in its own words; a request that breaks two rules gets the first.
TEST(CheckDesignChoices, EveryRuleInBothWordings) {
    using C = design::Circuit;
    struct Case {
        std::string_view name;
        void (*change)(design::Request&);
        std::string_view field;  // empty: the choices are right
        std::string_view command_line_message;
        std::string_view design_message;
    };
    const Case cases[] = {
        {"nameplate", GiveNameplate, "", "", ""},
        {"rated line volt, three-phase",
         [](design::Request& q) {
             GiveNameplate(q);
             q.circuit = C::three_phase_bridge;
             q.rated_volt.reset();
             q.rated_line_volt = 400;
         },
         "", "", ""},
        {"regulator",
         [](design::Request& q) {
             q.load_current = 0.1;
             q.regulator_output = 5;
             q.regulator_dropout = 1;
         },
         "", "", ""},
        {"current alone",
         [](design::Request& q) {
             q.res.reset();
             q.load_current = 0.1;
         },
         "", "", ""},
        {"two supplies with the nameplate", [](design::Request& q) { q.rated_volt = 15; },
         "rated_volt",
         "give only one of --volt, --line-volt, --target-voltage, --rated-volt and "
         "--rated-line-volt",
         "volt, line_volt, target_voltage, rated_volt, rated_line_volt: give only one of them"},
        {"line volt, single-phase",
         [](design::Request& q) {
             q.circuit = C::half_wave;
             q.volt.reset();
             q.line_volt = 400;
         },
         "line_volt", "--line-volt is for the three-phase circuits; give --volt for half-wave",
         "line_volt: only for the three-phase circuits; give volt"},
        {"rated line volt, single-phase",
         [](design::Request& q) {
             GiveNameplate(q);
             q.rated_volt.reset();
             q.rated_line_volt = 400;
         },
         "rated_line_volt",
         "--rated-line-volt is for the three-phase circuits; give --rated-volt for bridge",
         "rated_line_volt: only for the three-phase circuits; give rated_volt"},
        {"winding resistance with the nameplate",
         [](design::Request& q) {
             GiveNameplate(q);
             q.winding_resistance = 1;
         },
         "winding_resistance",
         "--winding-resistance goes with --volt: with the nameplate the resistance follows from "
         "it",
         "winding_resistance: not with the nameplate: the resistance follows from the rated "
         "voltage, the rating and the regulation"},
        {"no rating",
         [](design::Request& q) {
             GiveNameplate(q);
             q.rated_va.reset();
         },
         "rated_va", "give one of --rated-va and --rated-current",
         "rated_va, rated_current: give one of them"},
        {"two regulations",
         [](design::Request& q) {
             GiveNameplate(q);
             q.no_load_volt = 17;
         },
         "no_load_volt", "give only one of --regulation and --no-load-volt",
         "regulation, no_load_volt: give only one of them"},
        {"regulation without the nameplate", [](design::Request& q) { q.regulation = 10; },
         "regulation", "--regulation goes with --rated-volt",
         "regulation: goes with the nameplate: give rated_volt (or rated_line_volt)"},
        {"regulator without a current", [](design::Request& q) { q.regulator_output = 5; },
         "regulator_output", "--regulator-output goes with --load-current",
         "regulator_output: goes with load_current, the current the regulator draws"},
        {"dropout without a regulator", [](design::Request& q) { q.regulator_dropout = 1; },
         "regulator_dropout", "--regulator-dropout goes with --regulator-output",
         "regulator_dropout: goes with regulator_output"},
        {"no load", [](design::Request& q) { q.res.reset(); }, "res",
         "give --res, --load-current or both", "res, load_current: give one of them, or both"},
        {"cap and ripple", [](design::Request& q) { q.ripple = 0.1; }, "ripple",
         "give only one of --cap and --ripple", "cap, ripple: give one of them, not both"},
        {"two rules: the companion before the storage",
         [](design::Request& q) {
             q.regulator_output = 5;
             q.cap.reset();
         },
         "regulator_output", "--regulator-output goes with --load-current",
         "regulator_output: goes with load_current, the current the regulator draws"},
    };
    for (const Case& c : cases) {
        design::Request request;
        request.circuit = C::bridge;
        request.volt = 12;
        request.cap = 1e-3;
        request.res = 47;
        c.change(request);
        const auto problem = CheckDesignChoices(request, DesignNaming::kCommandLine);
        if (c.field.empty()) {
            EXPECT_FALSE(problem) << c.name << ": " << problem->message;
            EXPECT_NO_THROW(design::Design(request)) << c.name;
            continue;
        }
        ASSERT_TRUE(problem) << c.name;
        EXPECT_EQ(problem->error, "input") << c.name;
        EXPECT_EQ(problem->field, c.field) << c.name;
        EXPECT_EQ(problem->message, c.command_line_message) << c.name;
        try {
            design::Design(request);
            ADD_FAILURE() << c.name << ": Design gave an answer";
        } catch (const design::DesignError& error) {
            EXPECT_EQ(error.Kind(), design::DesignErrorKind::out_of_range) << c.name;
            EXPECT_EQ(error.Message(), c.design_message) << c.name;
        }
    }
}

TEST(DesignErrorProblem, ClassedByKindAndField) {
    using design::DesignErrorKind;
    struct Case {
        DesignErrorKind kind;
        std::optional<Field> field;
        std::string_view detail;
        std::string_view error;
        std::string_view json_field;
        std::string_view json;
        std::string_view command_line;
    };
    const Case cases[] = {
        {DesignErrorKind::out_of_range, Field::res, "must be greater than 0, not -1", "input",
         "res", "res: must be greater than 0, not -1", "--res: must be greater than 0, not -1"},
        {DesignErrorKind::input_text, Field::diode_resistance, "'4x' is not a valid value", "input",
         "diode_resistance", "diode_resistance: '4x' is not a valid value",
         "--diode-resistance: '4x' is not a valid value"},
        {DesignErrorKind::impossible, std::nullopt, "the diodes never conduct: 2 x 0.7 V", "design",
         "", "the diodes never conduct: 2 x 0.7 V", "the diodes never conduct: 2 x 0.7 V"},
        // A design fault about one input names it, but carries no "field".
        {DesignErrorKind::impossible, Field::target_voltage, "no secondary voltage found", "design",
         "", "target_voltage: no secondary voltage found",
         "--target-voltage: no secondary voltage found"},
        {DesignErrorKind::solver_bound, std::nullopt, "the solver did not settle", "design", "",
         "the solver did not settle", "the solver did not settle"},
        // The message is the detail as it stands, whatever it begins with.
        {DesignErrorKind::out_of_range, std::nullopt, "res: looks like a field", "input", "",
         "res: looks like a field", "res: looks like a field"},
    };
    for (const Case& c : cases) {
        const design::DesignError error(c.kind, c.field, std::string(c.detail));
        const DesignProblem json = DesignErrorProblem(error, DesignNaming::kJson);
        EXPECT_EQ(json.error, c.error) << c.detail;
        EXPECT_EQ(json.field.value_or(""), c.json_field) << c.detail;
        EXPECT_EQ(json.field.has_value(), !c.json_field.empty()) << c.detail;
        EXPECT_EQ(json.message, c.json) << c.detail;
        EXPECT_EQ(error.Message(), c.json) << c.detail;
        EXPECT_EQ(DesignErrorProblem(error, DesignNaming::kCommandLine).message, c.command_line);
    }
}

TEST(DesignErrorProblem, CutsTheTextTheLibraryQuotes) {
    using design::DesignErrorKind;
    std::string quotes;  // a text with quotes of its own: "a'b a'b ..."
    for (int i = 0; i < 40; ++i) {
        quotes += "a'b ";
    }
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string long_value = std::string(1, '\'') + std::string(100, '2');
    const std::string sixty_value = std::string(1, '\'') + std::string(60, '2');
    struct Case {
        std::optional<Field> field;
        std::string detail;
        std::string json;
    };
    const Case cases[] = {
        {Field::cap, long_value + "' is not a valid value",
         "cap: '" + std::string(60, '2') + ellipsis + "' (100 bytes in all) is not a valid value"},
        {Field::mains_tolerance, "one end must be at or below 0, not '" + quotes + "'",
         "mains_tolerance: one end must be at or below 0, not '" + quotes.substr(0, 60) + ellipsis +
             "' (160 bytes in all)"},
        // Short quotes stay as they are.
        {Field::cap, sixty_value + "' is not a valid value",
         "cap: '" + std::string(60, '2') + "' is not a valid value"},
        {Field::cap,
         "the decimal separator '"
         "'"
         "' cannot be told from a number",
         "cap: the decimal separator '"
         "'"
         "' cannot be told from a number"},
        {std::nullopt, "no quote at all", "no quote at all"},
    };
    for (const Case& c : cases) {
        const design::DesignError error(DesignErrorKind::input_text, c.field, c.detail);
        EXPECT_EQ(DesignErrorProblem(error, DesignNaming::kJson).message, c.json);
        const std::string prefix = c.field ? std::string(design::FieldKey(*c.field)) + ": " : "";
        EXPECT_EQ(DesignErrorDetail(error), c.json.substr(prefix.size()));
    }
}

TEST(AppendDesignProblem, FieldOnlyForInputs) {
    std::string out;
    AppendDesignProblem(out, {"input", "res", "res: \"x\""});
    EXPECT_EQ(out, R"({"error": "input", "message": "res: \"x\"", "field": "res"})");
    out.clear();
    AppendDesignProblem(out, {"usage", std::nullopt, "empty line"});
    EXPECT_EQ(out, R"({"error": "usage", "message": "empty line"})");
}

// Checks one answer line: one JSON object and one line feed, either figures
// (with the sized members when present) or an error of a known class. Returns
// the parsed answer.
nlohmann::json CheckAnswer(std::string_view line, const std::string& out) {
    EXPECT_TRUE(!out.empty() && out.back() == '\n' && out.find('\n') == out.size() - 1) << line;
    nlohmann::json answer = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(answer.is_discarded()) << out;
    EXPECT_TRUE(answer.is_object()) << out;
    if (!answer.is_object()) {
        return answer;
    }
    // Every figure but the optional ones, which these requests do not ask for.
    std::size_t always = 0;
    for (const design::FigureInfo& info : design::kFigureTable) {
        always += info.optional ? 0 : 1;
    }
    const auto is_figures = [always](const nlohmann::json& figures) {
        if (!figures.is_object() || figures.size() != always) {
            return false;
        }
        std::size_t i = 0;
        for (const auto& [key, value] : figures.items()) {
            // nlohmann sorts keys; every table key must be there once.
            (void)key;
            // (A switch-on figure without a bound is null.)
            if (!value.is_number() && !value.is_null()) {
                return false;
            }
            ++i;
        }
        for (const design::FigureInfo& info : design::kFigureTable) {
            if (!info.optional && !figures.contains(std::string(info.key))) {
                return false;
            }
        }
        return i == always;
    };
    if (answer.contains("figures")) {
        EXPECT_TRUE(is_figures(answer["figures"])) << out;
        std::size_t expected = 1;
        if (answer.contains("volt")) {
            EXPECT_TRUE(answer["volt"].is_number()) << out;
            ++expected;
        }
        if (answer.contains("cap")) {
            EXPECT_TRUE(answer["cap"].is_number() && answer["e12_cap"].is_number()) << out;
            EXPECT_TRUE(is_figures(answer["e12_figures"])) << out;
            expected += 3;
        }
        if (answer.contains("notes")) {
            // What a figure cannot say as a number: texts, one a note.
            EXPECT_TRUE(answer["notes"].is_array() && !answer["notes"].empty()) << out;
            for (const auto& note : answer["notes"]) {
                EXPECT_TRUE(note.is_string()) << out;
            }
            ++expected;
        }
        EXPECT_EQ(answer.size(), expected) << out;
    } else {
        EXPECT_TRUE(answer.contains("error") && answer["error"].is_string() &&
                    answer.contains("message") && answer["message"].is_string())
            << out;
        const std::string error = answer.value("error", "");
        EXPECT_TRUE(error == "usage" || error == "input" || error == "design") << out;
        EXPECT_EQ(answer.size(), error == "input" ? 3u : 2u) << out;
        if (error == "input") {
            // A member of the request, or one it does not know.
            const std::string field = answer.value("field", "");
            EXPECT_TRUE(field == "kind" || design::FieldFromKey(field) ||
                        answer.value("message", "").starts_with("unknown member "))
                << out;
        }
    }
    return answer;
}

TEST(AnswerDesignJsonLine, MutatedLinesGetOneWellFormedAnswerEach) {
    const std::vector<std::string> seeds = {
        R"({"kind": "bridge", "volt": 12, "cap": "2200u", "res": 47})",
        R"({"kind": "three-phase-bridge", "line_volt": "400V", "freq": "60Hz", "ripple": 2,)"
        R"( "res": "10R", "winding_resistance": 0.2, "diode_resistance": "20m"})",
        R"({"kind": "half-wave", "target_voltage": 5, "cap": 0, "res": "4k7", "drop": 0.3})",
        R"({"kind": "full-wave", "volt": 6.3, "cap": "1m", "res": 8, "x": [1, {"y": null}]})",
    };
    const std::string alphabet = "{}[]\":,.-+0123456789eEkmuRVF \\\x01\xC2\xB5\xFF";
    std::mt19937 random(1515);
    std::string out;
    int figures = 0;
    int errors[3] = {0, 0, 0};
    for (int round = 0; round < 3000; ++round) {
        std::string line = seeds[random() % seeds.size()];
        const int edits = static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (line.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    line.insert(at, 1, c);
                    break;
                case 1:
                    if (at < line.size())
                        line.erase(at, 1);
                    break;
                default:
                    if (at < line.size())
                        line[at] = c;
            }
        }
        out.clear();
        AnswerDesignJsonLine(line, out, round % 2 == 0 ? ',' : '\0');
        const nlohmann::json answer = CheckAnswer(line, out);
        if (!answer.is_object()) {
            continue;
        }
        // Usage exactly when the line is no JSON object; nlohmann agrees
        // with the reader on what is valid JSON.
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        const bool is_usage = answer.value("error", "") == "usage";
        EXPECT_EQ(is_usage, parsed.is_discarded() || !parsed.is_object()) << line << "\n" << out;
        if (answer.contains("figures")) {
            ++figures;
        } else {
            const std::string error = answer["error"];
            ++errors[error == "usage" ? 0 : error == "input" ? 1 : 2];
        }
    }
    // The run reached every kind of answer.
    EXPECT_GT(figures, 0);
    EXPECT_GT(errors[0], 0);
    EXPECT_GT(errors[1], 0);
}

// Whole answers to lines that the design refuses for one input.
TEST(AnswerDesignJsonLine, RefusalsNameTheirInput) {
    // The members a request may have, as a message lists them: kind, then
    // each input in the order of the inputs table.
    std::string members;
    for (std::size_t i = 0; i < kDesignMemberNames.size(); ++i) {
        members += i == 0 ? "" : i + 1 == kDesignMemberNames.size() ? " and " : ", ";
        members += kDesignMemberNames[i];
    }
    struct Case {
        std::string line;
        std::string answer;
    };
    const Case cases[] = {
        // The message is written whole: the NUL byte and the rest after it.
        {R"({"kind":"bridge","volt":12,"cap":"22\u0000x","res":47})",
         R"({"error": "input", "message": "cap: '22\u0000x' is not a valid value", )"
         R"("field": "cap"})"},
        // A misspelt member is refused, not answered as if it were absent.
        {R"({"kind":"bridge","volt":12,"cap":"1m","res":47,"winding_resistence":0.3})",
         R"({"error": "input", "message": "unknown member \"winding_resistence\"; the )"
         R"(members are )" +
             members + R"(", "field": "winding_resistence"})"},
        // The first unknown member is named, wherever it stands.
        {R"({"kinds":"bridge","x":1,"volt":12,"cap":"1m","res":47})",
         R"({"error": "input", "message": "unknown member \"kinds\"; the members are )" + members +
             R"(", "field": "kinds"})"},
        // A member may be called "": it is named all the same.
        {R"({"kind":"bridge","":1,"volt":12,"cap":"1m","res":47})",
         R"({"error": "input", "message": "unknown member \"\"; the members are )" + members +
             R"(", "field": ""})"},
        // A line that is no JSON is no request, whatever members it names.
        {R"({"kind":"bridge","x":1)", R"({"error": "usage", "message": "not a valid JSON text"})"},
        // A member given twice is refused, not answered with its last value,
        // even when both values agree.
        {R"({"kind":"bridge","kind":"half-wave","volt":12,"cap":"1m","res":47})",
         R"({"error": "input", "message": "duplicate member \"kind\"; give each member once", )"
         R"("field": "kind"})"},
        {R"({"kind":"bridge","volt":12,"cap":"1m","res":47,"cap":"1m"})",
         R"({"error": "input", "message": "duplicate member \"cap\"; give each member once", )"
         R"("field": "cap"})"},
        // A long text is quoted in part, its length after it.
        {R"({"kind":"bridge","volt":12,"cap":")" + std::string(100000, '2') + R"(","res":47})",
         R"({"error": "input", "message": "cap: ')" + std::string(60, '2') + "\xE2\x80\xA6" +
             R"(' (100000 bytes in all) is not a valid value", "field": "cap"})"},
        {R"({"kind":")" + std::string(61, 'k') + R"(","volt":12,"cap":"1m","res":47})",
         R"({"error": "input", "message": "kind: ')" + std::string(60, 'k') + "\xE2\x80\xA6" +
             R"(' (61 bytes in all) is not a kind; the kinds are half-wave, full-wave, bridge, )"
             R"(three-phase-half-wave and three-phase-bridge", "field": "kind"})"},
    };
    for (const Case& c : cases) {
        std::string out;
        AnswerDesignJsonLine(c.line, out, '\0');
        EXPECT_EQ(out, c.answer + "\n") << c.line.substr(0, 100);
    }
}

TEST(AnswerDesignJsonLine, NumbersAndTextsReadAlike) {
    std::string number;
    std::string text;
    AnswerDesignJsonLine(R"({"kind": "bridge", "volt": 12.5, "cap": 0.0022, "res": 47})", number,
                         '\0');
    AnswerDesignJsonLine(R"({"kind": "bridge", "volt": "12,5", "cap": "2m2", "res": "47R"})", text,
                         ',');
    EXPECT_EQ(number, text);
    EXPECT_NE(number.find("{\"figures\": {\"load_voltage_average\": "), std::string::npos);
    // A number never takes the extra separator: "12,5" is a text only.
    text.clear();
    AnswerDesignJsonLine(R"({"kind": "bridge", "volt": "12,5", "cap": "2m2", "res": 47})", text,
                         '\0');
    EXPECT_EQ(nlohmann::json::parse(text)["field"], "volt");
}

// A tolerance given as a JSON number is read as the same digits in a text:
// a single number is the symmetric tolerance, and a negative one is refused
// for what it is.
TEST(AnswerDesignJsonLine, MainsToleranceNumbersReadAsTheirText) {
    const std::string head = R"({"kind": "bridge", "volt": 12, "cap": "1m", "res": 47, )";
    for (const std::string_view tolerance : {"10", "-10", "0", "1e1", "-0", "-2.5e0", "1e400"}) {
        std::string number;
        std::string text;
        AnswerDesignJsonLine(head + "\"mains_tolerance\": " + std::string(tolerance) + "}", number,
                             '\0');
        AnswerDesignJsonLine(head + "\"mains_tolerance\": \"" + std::string(tolerance) + "\"}",
                             text, '\0');
        EXPECT_EQ(number, text) << tolerance;
    }
    std::string out;
    AnswerDesignJsonLine(head + R"("mains_tolerance": -10})", out, '\0');
    const nlohmann::json answer = nlohmann::json::parse(out);
    EXPECT_EQ(answer["field"], "mains_tolerance");
    const std::string message = answer["message"];
    EXPECT_NE(message.find("not -10"), std::string::npos) << message;
    EXPECT_NE(message.find("symmetric"), std::string::npos) << message;
    out.clear();
    AnswerDesignJsonLine(head + R"("mains_tolerance": 10})", out, '\0');
    EXPECT_TRUE(nlohmann::json::parse(out).contains("low_mains")) << out;
}

TEST(SolveDesignFile, ByteOrderMarkEmptyFilesAndTheLimit) {
    const std::string request = R"({"kind": "bridge", "volt": 12, "cap": "1m", "res": 47})";
    const std::string mark = "\xEF\xBB\xBF";
    const auto answer_of = [](std::string_view text) {
        design::Answer answer;
        DesignProblem problem;
        std::string out;
        if (SolveDesignFile(text, answer, problem)) {
            AppendDesignAnswer(out, answer);
        } else {
            AppendDesignProblem(out, problem);
        }
        return out;
    };
    std::string expected;
    AnswerDesignJsonLine(request, expected, '\0');
    expected.pop_back();
    const auto usage = [](std::string_view message) {
        return R"({"error": "usage", "message": ")" + std::string(message) + "\"}";
    };
    const std::string too_large =
        usage("larger than 1 MiB (1048576 bytes), the limit of a design file");
    // Padded with spaces, which JSON allows around the object, to the limit.
    std::string at_limit = request;
    at_limit.resize(kDesignRequestLimit, ' ');
    struct Case {
        std::string text;
        std::string answer;
    };
    const Case cases[] = {
        {request, expected},
        {request + "\r\n", expected},
        {mark + request, expected},
        {mark + request + "\n", expected},
        {"", usage("empty file")},
        {mark, usage("empty file")},
        // One mark, at the very start.
        {mark + mark + request, usage("not a valid JSON text")},
        {" " + mark + request, usage("not a valid JSON text")},
        {request + mark, usage("not a valid JSON text")},
        {at_limit, expected},
        {at_limit + " ", too_large},
        {mark + at_limit, too_large},
        {std::string(3 * kDesignRequestLimit, '\0'), too_large},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer_of(c.text), c.answer) << c.text.substr(0, 80);
    }
    // A line of JSON Lines is no file.
    std::string out;
    AnswerDesignJsonLine("", out, '\0');
    EXPECT_EQ(out, usage("empty line") + "\n");
    out.clear();
    AnswerOverlongDesignJsonLine(out);
    EXPECT_EQ(out, usage("line longer than 1 MiB (1048576 bytes), the limit of a request") + "\n");
    EXPECT_EQ(DesignRequestLimitText(), "1 MiB (1048576 bytes)");
}

}  // namespace
}  // namespace korvan::batch
