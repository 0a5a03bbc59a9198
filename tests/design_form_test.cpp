// The design form's description agrees with the design library and the batch
// protocol it stands for: its inputs are the library's fields (names, units,
// the request's members), its figures the library's figure table, its
// circuits the library's circuits; its default texts read as the values they
// mean under any separator, the empty texts are the library's defaults, the
// line voltage is offered where the protocol takes it, and the form as it
// opens gives a design for every circuit and every choice, with the sized
// values where the form's table looks for them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "design.h"
#include "design_form.h"
#include "design_json.h"
#include "value_text.h"

namespace korvan::pages {
namespace {

TEST(DesignForm, InputsAreTheLibrarysFieldsAndTheRequestsMembers) {
    ASSERT_EQ(kDesignInputs.size(), design::kFieldCount);
    ASSERT_EQ(batch::kDesignMemberNames.size(), 1 + kDesignInputs.size());
    EXPECT_EQ(batch::kDesignMemberNames[0], "kind");
    for (std::size_t i = 0; i < kDesignInputs.size(); ++i) {
        const DesignInput& input = kDesignInputs[i];
        const std::string_view key = design::FieldKey(input.field);
        EXPECT_EQ(input.field, static_cast<design::Field>(i)) << key;
        EXPECT_EQ(key, batch::kDesignMemberNames[1 + i]);
        EXPECT_EQ(design::FieldFromKey(key), input.field) << key;
        EXPECT_EQ(input.unit, design::FieldUnit(input.field)) << key;
        EXPECT_EQ(&DesignInputOf(input.field), &input) << key;
    }
}

TEST(DesignForm, FiguresAreTheLibrarysFigureTable) {
    ASSERT_EQ(kDesignFigures.size(), design::kFigureTable.size());
    for (std::size_t i = 0; i < kDesignFigures.size(); ++i) {
        EXPECT_EQ(kDesignFigures[i].key, design::kFigureTable[i].key) << i;
        EXPECT_EQ(kDesignFigures[i].unit, design::kFigureTable[i].unit)
            << design::kFigureTable[i].key;
    }
}

TEST(DesignForm, CircuitsAreTheLibrarysWithTheirDiagrams) {
    ASSERT_EQ(kDesignCircuits.size(), design::kCircuits.size());
    for (std::size_t i = 0; i < kDesignCircuits.size(); ++i) {
        const DesignCircuit& circuit = kDesignCircuits[i];
        const std::string_view name = design::CircuitName(circuit.circuit);
        EXPECT_EQ(circuit.circuit, design::kCircuits[i]) << name;
        EXPECT_EQ(circuit.diagram, std::string(name) + ".svg");
        EXPECT_EQ(circuit.three_phase, design::IsThreePhase(circuit.circuit)) << name;
        EXPECT_GT(circuit.diagram_width, 0) << name;
        EXPECT_GT(circuit.diagram_height, 0) << name;
    }
}

// Whatever the separator the front end shows them with, the defaults and the
// hints of the empty edits read as the values the description means; the
// hints are the library's defaults.
TEST(DesignForm, TextsReadAsTheirValuesAndEmptyTextsAreTheDefaults) {
    const design::Request defaults;
    const auto library_default = [&](design::Field field) {
        switch (field) {
            case design::Field::freq:
                return defaults.freq;
            case design::Field::drop:
                return defaults.drop;
            case design::Field::diode_resistance:
                return defaults.diode_resistance;
            case design::Field::winding_resistance:
                return defaults.winding_resistance.value_or(0.0);
            case design::Field::regulator_dropout:
                return design::kDefaultRegulatorDropout;
            default:
                ADD_FAILURE() << design::FieldKey(field) << " has a default of its own";
                return 0.0;
        }
    };
    for (const DesignInput& input : kDesignInputs) {
        const double meant = design::ParseValue(input.default_text, input.field);
        for (const char separator : {'.', ','}) {
            const std::string shown = DefaultText(input.default_text, separator);
            EXPECT_EQ(design::ParseValue(shown, input.field, separator), meant)
                << design::FieldKey(input.field) << ": " << shown;
        }
        if (!input.empty_text.empty()) {
            EXPECT_EQ(design::ParseValue(input.empty_text, input.field),
                      library_default(input.field))
                << design::FieldKey(input.field);
        }
    }
}

// A member of the answer's top level: figures have keys of their own.
bool HasMember(const std::string& answer, std::string_view key) {
    std::string member = "\"";
    member += key;
    member += "\": ";
    return answer.find(member) != std::string::npos;
}

std::string Answer(const std::string& request) {
    std::string answer;
    batch::AnswerDesignJsonLine(request, answer, '\0');
    return answer;
}

// The request the form sends as it opens, for a circuit and one input of
// each choice: every input with its default text, the optional ones too.
std::string DefaultRequest(const DesignCircuit& circuit, design::Field supply,
                           design::Field storage) {
    std::string request =
        "{\"kind\": \"" + std::string(design::CircuitName(circuit.circuit)) + "\"";
    for (const DesignInput& input : kDesignInputs) {
        if ((input.choice == DesignChoice::supply && input.field != supply) ||
            (input.choice == DesignChoice::storage && input.field != storage)) {
            continue;
        }
        request += ", \"" + std::string(design::FieldKey(input.field)) + "\": \"" +
                   std::string(input.default_text) + "\"";
    }
    return request + "}";
}

// The line voltage is offered for the circuits whose requests take it, and
// every choice of the form opens on a design; a sized design answers with the
// members the sized rows show.
TEST(DesignForm, EveryChoiceOpensOnADesignWithItsSizedRows) {
    for (const DesignCircuit& circuit : kDesignCircuits) {
        for (const DesignInput& supply : kDesignInputs) {
            if (supply.choice != DesignChoice::supply) {
                continue;
            }
            for (const DesignInput& storage : kDesignInputs) {
                if (storage.choice != DesignChoice::storage) {
                    continue;
                }
                const std::string request = DefaultRequest(circuit, supply.field, storage.field);
                const std::string answer = Answer(request);
                const bool offered = !supply.three_phase_only || circuit.three_phase;
                EXPECT_EQ(answer.find("\"error\"") == std::string::npos, offered)
                    << request << " -> " << answer;
                if (!offered) {
                    continue;
                }
                for (const DesignSizedRow& row : kDesignSizedRows) {
                    const bool sized =
                        (row.key == "volt" && supply.field == design::Field::target_voltage) ||
                        (row.key == "cap" && storage.field == design::Field::ripple);
                    for (const std::string_view key : {row.key, row.e12_key}) {
                        if (!key.empty()) {
                            EXPECT_EQ(HasMember(answer, key), sized) << request << " -> " << key;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvan::pages
