// CSV output after RFC 4180: fields separated by ",", records ended by CRLF,
// and a field that holds ",", '"', CR or LF enclosed in '"' with every '"'
// doubled. Texts pass through as UTF-8.
//   plain        -> plain
//   1,5          -> "1,5"
//   say "hi"     -> "say ""hi"""
#pragma once

#include <cstddef>
#include <ranges>
#include <string>
#include <string_view>

namespace korvan::rectcalc {

void AppendCsvField(std::string& out, std::string_view field);

// A column name of a quantity: its key and its unit in ASCII, a ratio's key
// alone. Ω (U+03A9) and the OHM SIGN Ω (U+2126) are "ohm", ° is "deg", A²s
// is "A2s" and % "percent":
//   ("load_voltage_average", "V") -> "load_voltage_average_V"
//   ("res", "Ω") -> "res_ohm"   ("diode_conduction_angle", "°") -> "diode_conduction_angle_deg"
//   ("efficiency", "") -> "efficiency"
std::string CsvColumnName(std::string_view key, std::string_view unit);

// One record, built field by field at the end of a string:
//   CsvRecord(out).Field("kind").Fields(columns).End();
class CsvRecord {
  public:
    explicit CsvRecord(std::string& out) : out_(out) {}
    CsvRecord(const CsvRecord&) = delete;
    CsvRecord& operator=(const CsvRecord&) = delete;

    CsvRecord& Field(std::string_view field) {
        Separate();
        AppendCsvField(out_, field);
        return *this;
    }

    template <std::ranges::input_range Texts>
    CsvRecord& Fields(const Texts& fields) {
        for (const auto& field : fields) {
            Field(field);
        }
        return *this;
    }

    CsvRecord& EmptyFields(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            Separate();
        }
        return *this;
    }

    // Starts a field that the caller appends to the returned string itself,
    // for a text that never needs quotes, such as a number.
    std::string& PlainField() {
        Separate();
        return out_;
    }

    void End() { out_ += "\r\n"; }

  private:
    void Separate() {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }

    std::string& out_;
    bool first_ = true;
};

}  // namespace korvan::rectcalc
