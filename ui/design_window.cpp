#include "design_window.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>

#include "application.h"
#include "design_form.h"
#include "design_json.h"
#include "images/application_icon.h"
#include "images/circuit_diagrams.h"
#include "json_reader.h"
#include "json_writer.h"
#include "numeric_text.h"
#include "page_description.h"
#include "value_text.h"

namespace korvan {

namespace {

using design::Field;
using pages::DesignChoice;
using pages::DesignInput;
using pages::kDesignChoices;
using pages::kDesignCircuits;
using pages::kDesignInputs;

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Std(const QString& text) {
    return text.toUtf8().toStdString();
}

// The controls' names are the form's: the design page's element ids.
QString EditName(Field field) {
    return QString::fromStdString(pages::DesignEditName(field));
}

QString OptionName(const pages::DesignOption& option) {
    return QString::fromStdString(pages::DesignOptionName(option));
}

const DesignInput& InputOf(Field field) {
    return pages::DesignInputOf(field);
}

std::size_t ChoiceIndex(DesignChoice choice) {
    return static_cast<std::size_t>(&pages::DesignChoiceOf(choice) - kDesignChoices.data());
}

// The input an option shows alone, if it shows exactly one.
std::optional<Field> SoleInput(const pages::DesignOption& option) {
    if (std::popcount(option.inputs) != 1 || option.choices != 0) {
        return std::nullopt;
    }
    return static_cast<Field>(std::countr_zero(option.inputs));
}

// The separator for people, as rectcalc design settles it: the locale's,
// unless it is a letter or ':', which have other parts in design values.
char PeopleSeparator(char separator) {
    return std::isalpha(static_cast<unsigned char>(separator)) || separator == ':' ? '.'
                                                                                   : separator;
}

// The member of design::Figures that figure i of the form shows: the form
// lists the figures in the order of design::kFigureTable, under the same keys
// (tests/design_form_test.cpp holds it to that).
double design::Figures::*FigureMember(std::size_t i) {
    return design::kFigureTable[i].member;
}

// A value the design found by its member name (pages::kDesignSizedRows),
// or nothing where the answer did not find it.
std::optional<double> SizedValue(const design::Answer& answer, std::string_view key) {
    if (key == "volt" && (answer.volt_sized || answer.from_nameplate)) {
        return answer.inputs.volt;
    }
    if (key == "winding_resistance" && answer.from_nameplate) {
        return answer.inputs.winding_resistance;
    }
    if (key == "cap" && answer.cap_sized) {
        return answer.inputs.cap;
    }
    if (key == "e12_cap" && answer.cap_sized) {
        return answer.e12_cap;
    }
    return std::nullopt;
}

// A number for a spreadsheet: its shortest text, with the people's separator;
// nothing for a value that is not a number.
QString PlainNumber(double value, char separator) {
    if (!std::isfinite(value)) {
        return {};
    }
    return PeopleText(design::FormatPlain(value), separator);
}

// "次边电压（有效值），单位 V": an input's accessible description.
QString UnitDescription(const DesignInput& input) {
    return QString::fromUtf8("%1，单位 %2").arg(Utf8(input.caption), Utf8(input.unit));
}

QColor ErrorColour(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(0xff, 0x8a, 0x80)
                                                           : QColor(0xc6, 0x28, 0x28);
}

// A small downward chevron in the text colour, drawn at one and two times
// the size, for the button that offers an edit's usual values.
QIcon ChevronIcon(const QPalette& palette) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(palette.color(QPalette::Text), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)}));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

constexpr std::size_t kMaxUnknownMembers = 64;

const char* const kSettingsOrganization = "korvan";
const char* const kSettingsApplication = "korvan-rectifier-design";

QString DesignFileFilter() {
    return QString::fromUtf8("设计文件 (*.json);;所有文件 (*)");
}

QString CsvFileFilter() {
    return QString::fromUtf8("CSV 文件 (*.csv);;所有文件 (*)");
}

// "a", "b", "c": each name in double quotes.
std::string QuotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += text.empty() ? "" : ", ";
        text += '"' + name + '"';
    }
    return text;
}

}  // namespace

// ---- Messages for people ---------------------------------------------------

namespace {

// The caption of a key a message names: an input's (its edit's label, or
// with short_name its short name), a figure's, or the circuit's for "kind".
QString CaptionOfKey(const QString& key, bool short_name) {
    const std::string name = Std(key);
    if (name == "kind") {
        return Utf8(pages::kDesignCircuitCaption);
    }
    if (const std::optional<Field> field = design::FieldFromKey(name)) {
        return Utf8(short_name ? InputOf(*field).name : InputOf(*field).caption);
    }
    for (const pages::DesignFigure& figure : pages::kDesignFigures) {
        if (figure.key == name) {
            return Utf8(figure.caption);
        }
    }
    return {};
}

// "volt, line_volt and target_voltage" or "cap, ripple" by their captions,
// "次边电压、线电压、目标负载电压"; a null text where one is no key.
QString CaptionList(const QString& keys, bool short_name) {
    QStringList captions;
    for (const QString& part : QString(keys)
                                   .replace(QStringLiteral(" and "), QStringLiteral(", "))
                                   .split(QStringLiteral(", "))) {
        const QString caption = CaptionOfKey(part, short_name);
        if (caption.isNull()) {
            return {};
        }
        captions << caption;
    }
    return captions.join(QString::fromUtf8("、"));
}

QString Names(const QString& keys) {
    return CaptionList(keys, true);
}

// A circuit's name by its caption; null for no circuit.
QString CircuitCaption(const QString& name) {
    const std::optional<design::Circuit> circuit = design::CircuitFromName(Std(name));
    return circuit ? Utf8(kDesignCircuits[static_cast<std::size_t>(*circuit)].caption) : QString();
}

// A formula of a message in the form's words: "2 x 0.7 V" as "2 × 0.7 V",
// "sqrt(2) x volt" as "√2 × 次边电压", the peaks named in Chinese.
QString Formula(QString text) {
    text.replace(QStringLiteral("the peak line voltage "), QString::fromUtf8("线电压峰值 "));
    text.replace(QStringLiteral("the peak voltage "), QString::fromUtf8("峰值电压 "));
    static const QRegularExpression root(QStringLiteral(R"(sqrt\((\d+)\))"));
    text.replace(root, QString::fromUtf8("√\\1"));
    text.replace(QStringLiteral(" x "), QString::fromUtf8(" × "));
    // Inputs by their short names.
    static const QRegularExpression word(QStringLiteral(R"(\b[a-z][a-z_]*[a-z]\b)"));
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<Field> field = design::FieldFromKey(Std(match.captured()));
        if (!field) {
            continue;
        }
        out += text.mid(done, match.capturedStart() - done) + Utf8(InputOf(*field).name);
        done = match.capturedEnd();
    }
    return out + text.mid(done);
}

// A pattern of the messages: a regular expression of the whole text, and
// what it says in Chinese from the parts it captured (parts[1], ...); a
// null text where a part is not understood, and the next pattern is tried.
struct MessagePattern {
    const char* english;
    QString (*say)(const QStringList& parts);
};

// A table of patterns with each expression compiled, once.
template <std::size_t N>
class MessagePatterns {
  public:
    explicit MessagePatterns(const MessagePattern (&patterns)[N]) : patterns_(patterns) {
        for (std::size_t i = 0; i < N; ++i) {
            expressions_[i] = QRegularExpression(
                QRegularExpression::anchoredPattern(QString::fromUtf8(patterns[i].english)),
                QRegularExpression::DotMatchesEverythingOption);
        }
    }

    // What the first pattern that matches and understands the text says;
    // null where none does.
    QString Say(const QString& text) const {
        for (std::size_t i = 0; i < N; ++i) {
            const QRegularExpressionMatch match = expressions_[i].match(text);
            if (match.hasMatch()) {
                if (QString said = patterns_[i].say(match.capturedTexts()); !said.isNull()) {
                    return said;
                }
            }
        }
        return {};
    }

  private:
    const MessagePattern (&patterns_)[N];
    std::array<QRegularExpression, N> expressions_;
};

QString Chinese(const char* text) {
    return QString::fromUtf8(text);
}

// Why a range is what it is, the bracket of a range's message.
QString Why(const QString& why) {
    static constexpr MessagePattern kWhys[] = {
        {R"(the load at the peak no lower than (.*))",
         [](const QStringList& p) { return Chinese("峰值处的负载不低于 %1").arg(p[1]); }},
        {R"(res x cap x freq up to 1e7, with res (.*) and freq (.*))",
         [](const QStringList& p) {
             return Chinese("负载电阻 × 电容 × 频率不超过 1e7；负载电阻为 %1，频率为 %2")
                 .arg(p[1], p[2]);
         }},
        {R"(res x cap x freq up to 1e7, with the load's (.*) at the peak and freq (.*))",
         [](const QStringList& p) {
             return Chinese("负载电阻 × 电容 × 频率不超过 1e7；峰值处的负载为 %1，频率为 %2")
                 .arg(p[1], p[2]);
         }},
        {R"((\S+) x (the peak .*), over the 2 diodes of a path)",
         [](const QStringList& p) {
             return Chinese("%1 的 %2 倍，由一条通路的 2 个二极管分担").arg(Formula(p[2]), p[1]);
         }},
        {R"((\S+) x (the peak .*))",
         [](const QStringList& p) { return Chinese("%1 的 %2 倍").arg(Formula(p[2]), p[1]); }},
        {R"(the ripple of the largest capacitor it is sized to, res x cap x freq = 8e6, (.*) here)",
         [](const QStringList& p) {
             return Chinese("可选的最大电容的纹波：负载电阻 × 电容 × 频率 = 8e6，此处为 %1")
                 .arg(p[1]);
         }},
        {R"(the load voltages of volt from (.*?) to (.*) here)",
         [](const QStringList& p) {
             return Chinese("此处次边电压从 %1 到 %2 时的负载电压").arg(p[1], p[2]);
         }},
        {R"(the least ripple of the capacitors it is sized to, up to res x cap x freq = 8e6, (.*?) here; with the esr (.*?) the capacitor's current makes a ripple of its own that no capacitance removes)",
         [](const QStringList& p) {
             return Chinese(
                        "可选电容的最小纹波：负载电阻 × 电容 × 频率最大为 8e6，此处为 %1；"
                        "电容 ESR 为 %2 时，电容电流在 ESR 上形成的纹波无法靠增大电容消除")
                 .arg(p[1], p[2]);
         }},
        {R"(the least ripple of the capacitors it is sized to, up to res x cap x freq = 8e6, (.*) here)",
         [](const QStringList& p) {
             return Chinese("可选电容的最小纹波：负载电阻 × 电容 × 频率最大为 8e6，此处为 %1")
                 .arg(p[1]);
         }},
        {R"(the ripple of the smallest capacitor sized for a constant current, res x cap x freq = 1e-3, (.*) here: every capacitor meets a larger target; give cap instead)",
         [](const QStringList& p) {
             return Chinese(
                        "恒流负载可选的最小电容的纹波：负载电阻 × 电容 × 频率 = 1e-3，此处为 "
                        "%1：任何电容都能满足更大的目标，请改为给出电容")
                 .arg(p[1]);
         }},
        {R"(the least load voltage at which the supply delivers (.*?) with cap (.*?): at a lower secondary voltage the capacitor empties between the pulses)",
         [](const QStringList& p) {
             return Chinese(
                        "电容为 %2 时电源能提供 %1 的最低负载电压：次边电压更低时，"
                        "电容在两个脉冲之间放空")
                 .arg(p[1], p[2]);
         }},
        {R"(the most the rectifier can give the regulator)",
         [](const QStringList&) { return Chinese("整流器最多能给稳压器的电压"); }},
        {R"(the secondary voltage's range)",
         [](const QStringList&) { return Chinese("次边电压的范围"); }},
    };
    static const MessagePatterns whys(kWhys);
    const QString said = whys.Say(why);
    return said.isNull() ? Formula(why) : said;
}

QString Detail(const QString& detail);

// A message within a message, in Chinese where a pattern knows it.
QString Nested(const QString& detail) {
    const QString said = Detail(detail);
    return said.isNull() ? detail : said;
}

// The Chinese of a message without the names before it, or a null text
// where no pattern knows it.
QString Detail(const QString& detail) {
    static constexpr MessagePattern kDetails[] = {
        // A text that is no value, and values out of their ranges.
        {R"('(.*)' is not a valid value)",
         [](const QStringList& p) { return Chinese("“%1”不是有效的数值").arg(p[1]); }},
        {R"(the decimal separator '(.*)' cannot be told from a number)",
         [](const QStringList& p) { return Chinese("小数点“%1”无法与数字区分").arg(p[1]); }},
        {R"(must be a finite number, not (.*))",
         [](const QStringList& p) { return Chinese("必须是有限的数值，当前为 %1").arg(p[1]); }},
        {R"(must be greater than 0, not (.*))",
         [](const QStringList& p) { return Chinese("必须大于 0，当前为 %1").arg(p[1]); }},
        {R"(must not be negative, not (.*))",
         [](const QStringList& p) { return Chinese("不能为负，当前为 %1").arg(p[1]); }},
        {R"(must be from (.*?) to (.*?) \((.*)\), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须在 %1 至 %2 之间（%3），当前为 %4")
                 .arg(p[1], p[2], Why(p[3]), p[4]);
         }},
        {R"(must be from (.*?) to (.*?), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须在 %1 至 %2 之间，当前为 %3").arg(p[1], p[2], p[3]);
         }},
        {R"(must be at least the rated voltage (.*?) \(a transformer's voltage falls under load\), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须不低于额定电压 %1（变压器的电压随负载下降），当前为 %2")
                 .arg(p[1], p[2]);
         }},
        {R"(must be at least (.*?) \((.*)\), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须不小于 %1（%2），当前为 %3").arg(p[1], Why(p[2]), p[3]);
         }},
        {R"(must be at least (.*?), not (.*))",
         [](const QStringList& p) { return Chinese("必须不小于 %1，当前为 %2").arg(p[1], p[2]); }},
        {R"(must be above the rated voltage (.*?) \(a transformer's voltage falls under load\), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须高于额定电压 %1（变压器的电压随负载下降），当前为 %2")
                 .arg(p[1], p[2]);
         }},
        {R"(must be below the no-load voltage (.*?) \((.*)\), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须低于空载负载电压 %1（%2），当前为 %3").arg(p[1], Why(p[2]), p[3]);
         }},
        {R"(must be below (.*?) \((.*)\), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须小于 %1（%2），当前为 %3").arg(p[1], Why(p[2]), p[3]);
         }},
        // A range without the value, where the message names the value
        // before it.
        {R"(must be from (.*?) to (.*?) \((.*)\))",
         [](const QStringList& p) {
             return Chinese("必须在 %1 至 %2 之间（%3）").arg(p[1], p[2], Why(p[3]));
         }},
        {R"(must be from (.*?) to (.*))",
         [](const QStringList& p) { return Chinese("必须在 %1 至 %2 之间").arg(p[1], p[2]); }},
        // Values derived from other inputs, named by them.
        {R"((.*?): the no-load phase voltage they give, (.*?), (must .*))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull()
                        ? names
                        : Chinese("由%1得出的空载相电压 %2，%3").arg(names, p[2], Nested(p[3]));
         }},
        {R"((.*?): the winding resistance they give, \(no-load - rated voltage\) / rated current = (.*?), (must .*))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull() ? names
                                   : Chinese(
                                         "由%1得出的绕组电阻（空载电压 − 额定电压）/ "
                                         "额定电流 = %2，%3")
                                         .arg(names, p[2], Nested(p[3]));
         }},
        {R"(the rated current it gives each winding, rated_va / \((\d+) x the rated phase voltage\), is (.*?) A: not a usable current)",
         [](const QStringList& p) {
             return Chinese(
                        "由它得出的每绕组额定电流（额定容量 / (%1 × 额定相电压)）为 %2 "
                        "A，不是可用的电流")
                 .arg(p[1], p[2]);
         }},
        // The mains tolerance.
        {R"(a single tolerance is symmetric and not negative, not (.*?) \(write the ends as (.*)\))",
         [](const QStringList& p) {
             return Chinese("单个容差表示对称的两端，不能为负，当前为 %1（两端不同时写作 %2）")
                 .arg(p[1], p[2]);
         }},
        {R"(one end must be at or below 0 and the other at or above, not '(.*)')",
         [](const QStringList& p) {
             return Chinese("一端必须不大于 0，另一端必须不小于 0，当前为“%1”").arg(p[1]);
         }},
        {R"(the low end must be above -100 % and at most 0, not (.*))",
         [](const QStringList& p) {
             return Chinese("下限必须大于 -100 % 且不大于 0，当前为 %1").arg(p[1]);
         }},
        {R"(the high end must be from 0 to 100 %, not (.*))",
         [](const QStringList& p) {
             return Chinese("上限必须在 0 至 100 % 之间，当前为 %1").arg(p[1]);
         }},
        {R"(at (low|high) mains \((.*?) %\) the secondary voltage (.*?) becomes (.*?), outside its range: it (.*))",
         [](const QStringList& p) {
             return Chinese("%1（%2 %）时次边电压 %3 变为 %4，超出其范围：%5")
                 .arg(Utf8(p[1] == QStringLiteral("low") ? pages::kDesignMainsColumns.low
                                                         : pages::kDesignMainsColumns.high),
                      p[2], p[3], p[4], Nested(p[5]));
         }},
        {R"(at (low|high) mains \((.*?) %\): (.*))",
         [](const QStringList& p) {
             return Chinese("%1（%2 %）时：%3")
                 .arg(Utf8(p[1] == QStringLiteral("low") ? pages::kDesignMainsColumns.low
                                                         : pages::kDesignMainsColumns.high),
                      p[2], Nested(p[3]));
         }},
        // The choices of the form.
        {R"(give one of them)", [](const QStringList&) { return Chinese("请给出其中一项"); }},
        {R"(give only one of them)",
         [](const QStringList&) { return Chinese("只能给出其中一项"); }},
        {R"(give one of them, not both)",
         [](const QStringList&) { return Chinese("只能给出其中一项，不能两项都给"); }},
        {R"(give one of them, or both)",
         [](const QStringList&) { return Chinese("请给出其中一项或两项"); }},
        {R"(give one of (.*))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull() ? names : Chinese("请给出其中一项：%1").arg(names);
         }},
        {R"(give only one of (.*))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull() ? names : Chinese("只能给出其中一项：%1").arg(names);
         }},
        {R"(give (\w+), (\w+) or both)",
         [](const QStringList& p) {
             const QString names = Names(p[1] + QStringLiteral(", ") + p[2]);
             return names.isNull() ? names : Chinese("请给出%1，或两者都给").arg(names);
         }},
        {R"((\w+) is for the three-phase circuits; give (\w+) for (.*))",
         [](const QStringList& p) {
             const QString line = Names(p[1]);
             const QString phase = Names(p[2]);
             const QString circuit = CircuitCaption(p[3]);
             return line.isNull() || phase.isNull() || circuit.isNull()
                        ? QString()
                        : Chinese("%1只用于三相电路；%2请给出%3").arg(line, circuit, phase);
         }},
        {R"(only for the three-phase circuits; give (\w+))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull() ? names : Chinese("只用于三相电路；请给出%1").arg(names);
         }},
        {R"((\w+) goes with (\w+): with the nameplate the resistance follows from it)",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             const QString other = Names(p[2]);
             return names.isNull() || other.isNull()
                        ? QString()
                        : Chinese("%1须与%2一起给出：给出铭牌时，电阻由铭牌得出").arg(names, other);
         }},
        {R"((\w+) goes with (\w+))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             const QString other = Names(p[2]);
             return names.isNull() || other.isNull()
                        ? QString()
                        : Chinese("%1须与%2一起给出").arg(names, other);
         }},
        {R"(goes with the nameplate: give (\w+) \(or (\w+)\))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             const QString other = Names(p[2]);
             return names.isNull() || other.isNull()
                        ? QString()
                        : Chinese("须与铭牌一起给出：请给出%1（或%2）").arg(names, other);
         }},
        {R"(goes with (\w+), the current the regulator draws)",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull() ? names
                                   : Chinese("须与%1（稳压器取用的电流）一起给出").arg(names);
         }},
        {R"(goes with (\w+))",
         [](const QStringList& p) {
             const QString names = Names(p[1]);
             return names.isNull() ? names : Chinese("须与%1一起给出").arg(names);
         }},
        {R"(not with the nameplate: the resistance follows from the rated voltage, the rating and the regulation)",
         [](const QStringList&) {
             return Chinese("给出铭牌时不能给出：电阻由额定电压、额定值和调整率得出");
         }},
        // Designs the circuit cannot meet.
        {R"(the diodes never conduct: the drop along a conducting path \((.*?)\) is at or above (.*))",
         [](const QStringList& p) {
             return Chinese("二极管始终不导通：导通通路上的压降（%1）不低于%2")
                 .arg(Formula(p[1]), Formula(p[2]));
         }},
        {R"(a constant current needs a capacitor: while no diode conducts nothing else can carry it)",
         [](const QStringList&) {
             return Chinese("恒流负载需要电容：二极管都不导通时，没有别的元件能承载这一电流");
         }},
        {R"(the supply cannot deliver (.*?) with this capacitor: the load voltage would fall below 0 between the pulses)",
         [](const QStringList& p) {
             return Chinese("在此电容下电源提供不了 %1：两个脉冲之间负载电压会降到 0 以下")
                 .arg(p[1]);
         }},
        {R"(the supply cannot deliver (.*?) with cap (.*?) at any secondary voltage up to (.*?): the capacitor empties between the pulses)",
         [](const QStringList& p) {
             return Chinese(
                        "电容为 %2 时，次边电压直到 %3 电源都提供不了 %1："
                        "电容在两个脉冲之间放空")
                 .arg(p[1], p[2], p[3]);
         }},
        // A figure without a number, and a figure of one design of the
        // answer, named by its column.
        {R"(out of regulation: the load voltage averages (.*?), below the regulator's output)",
         [](const QStringList& p) {
             return Utf8(pages::NoNumberText("regulator_dissipation")) +
                    Chinese("：负载电压平均值 %1，低于稳压器输出电压").arg(p[1]);
         }},
        {R"(([a-z_]+) (at low mains|at high mains|with the E12 capacitor|at low mains with the E12 capacitor|at high mains with the E12 capacitor): (.*))",
         [](const QStringList& p) {
             const QString caption = CaptionOfKey(p[1], false);
             const pages::DesignMainsColumns& ends = pages::kDesignMainsColumns;
             const bool e12 = p[2].endsWith(QStringLiteral("E12 capacitor"));
             const std::string_view column =
                 p[2].startsWith(QStringLiteral("at low"))    ? (e12 ? ends.e12_low : ends.low)
                 : p[2].startsWith(QStringLiteral("at high")) ? (e12 ? ends.e12_high : ends.high)
                                                              : pages::kDesignSizedColumns.e12;
             return caption.isNull()
                        ? caption
                        : Chinese("%1（%2）：%3").arg(caption, Utf8(column), Nested(p[3]));
         }},
        // Bounds of the solver and of the sizing.
        {R"(the solver did not settle: (.*))",
         [](const QStringList& p) { return Chinese("求解未能收敛：%1").arg(Nested(p[1])); }},
        {R"(more switching events than its bound in one pulse \(please report these inputs\))",
         [](const QStringList&) {
             return Chinese("一个脉冲内的开关事件超过上限（请报告这组输入）");
         }},
        {R"(the periodic state was not found within its step bound \(please report these inputs\))",
         [](const QStringList&) {
             return Chinese("在步数上限内未找到周期稳态（请报告这组输入）");
         }},
        {R"(the state it found does not balance \(please report these inputs\))",
         [](const QStringList&) { return Chinese("所得的状态不平衡（请报告这组输入）"); }},
        {R"(the capacitor for the target (.*) V was not found within the step bound)",
         [](const QStringList& p) {
             return Chinese("在步数上限内未找到满足纹波目标 %1 V 的电容").arg(p[1]);
         }},
        {R"(the secondary voltage for (.*) V was not found within the step bound)",
         [](const QStringList& p) {
             return Chinese("在步数上限内未找到负载电压为 %1 V 的次边电压").arg(p[1]);
         }},
        {R"(the capacitor that meets the ripple at both ends of the mains was not found within the step bound)",
         [](const QStringList&) {
             return Chinese("在步数上限内未找到在电网电压两端都满足纹波目标的电容");
         }},
        // Requests that are no design (a design file).
        {R"(not a valid JSON text)",
         [](const QStringList&) { return Chinese("不是有效的 JSON 文本"); }},
        {R"(empty file)", [](const QStringList&) { return Chinese("文件是空的"); }},
        {R"re(duplicate member "(\w+)"; give each member once)re",
         [](const QStringList& p) {
             const QString name = CaptionOfKey(p[1], false);
             return name.isNull() ? name : Chinese("%1给出了不止一次；每项只能给出一次").arg(name);
         }},
        {R"(expected a JSON object)",
         [](const QStringList&) { return Chinese("应是一个 JSON 对象"); }},
        {R"(missing)", [](const QStringList&) { return Chinese("缺少此项"); }},
        {R"(expected a text)", [](const QStringList&) { return Chinese("应是文本"); }},
        {R"(expected a number or a text)",
         [](const QStringList&) { return Chinese("应是数值或文本"); }},
        {R"('(.*)' is not a kind; the kinds are (.*))",
         [](const QStringList& p) {
             return Chinese("“%1”不是电路的种类；种类有 %2")
                 .arg(p[1], QString(p[2])
                                .replace(QStringLiteral(" and "), QString::fromUtf8("、"))
                                .replace(QStringLiteral(", "), QString::fromUtf8("、")));
         }},
    };
    // The figures without a number (the answer's notes), in the library's
    // words and the form's.
    const QString unbounded = Utf8(design::kUnboundedSurgeText);
    if (detail == unbounded) {
        return Utf8(pages::kDesignUnboundedText);
    }
    if (detail == unbounded + QStringLiteral(" (or the capacitor's esr)")) {
        return Utf8(pages::kDesignUnboundedText) + Chinese("（或电容的 ESR）");
    }
    if (detail == Utf8(design::kNotSettledText)) {
        return Utf8(pages::NoNumberText("settling_time"));
    }
    static const MessagePatterns details(kDetails);
    return details.Say(detail);
}

}  // namespace

QString PeopleMessage(std::string_view message) {
    const QString text = Utf8(message);
    // The inputs or figures the message is about, by their keys before ": ".
    if (const qsizetype colon = text.indexOf(QStringLiteral(": ")); colon > 0) {
        const QString captions = CaptionList(text.left(colon), false);
        if (!captions.isNull()) {
            const QString rest = text.mid(colon + 2);
            return captions + QString::fromUtf8("：") + Nested(rest);
        }
    }
    return Nested(text);
}

// ---- The figures table -----------------------------------------------------

TFigureTable::TFigureTable(QWidget* parent) : QTableWidget(parent) {}

int TFigureTable::ContentWidth(int column) const {
    return std::max(horizontalHeader()->sectionSizeHint(column), sizeHintForColumn(column));
}

void TFigureTable::SpreadColumns() {
    const int count = columnCount();
    if (count < 2) {
        return;
    }
    QHeaderView* header = horizontalHeader();
    int total = 0;
    for (int c = 0; c < count; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        total += ContentWidth(c);
    }
    // Each column as wide as its head and cells need (the heads of the
    // mains' columns are wider than their numbers); the room left is shared
    // by the values' columns alike.
    const int values = count - 1;
    const int extra = std::max(0, viewport()->width() - total);
    for (int c = 0; c < count; ++c) {
        const int share = c == 0 ? 0 : extra / values + (c <= extra % values ? 1 : 0);
        header->resizeSection(c, ContentWidth(c) + share);
    }
}

void TFigureTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    GuardEvent([this] { SpreadColumns(); });
}

void TFigureTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && on_copy) {
        GuardEvent(on_copy);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// ---- The diagram -------------------------------------------------------------

namespace {
constexpr int kDiagramMaxHeight = 210;
}

TDiagramView::TDiagramView(QWidget* parent) : QWidget(parent) {
    setObjectName("DesignDiagram");
    setAccessibleDescription(Utf8(pages::kPictureDescription));
    // The drawing's own size, whatever else the form shows.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TDiagramView::SetCircuit(std::size_t index) {
    if (index == index_ && !accessibleName().isEmpty()) {
        return;
    }
    index_ = index;
    setAccessibleName(QString::fromUtf8("电路图：") + Utf8(kDesignCircuits[index].caption));
    updateGeometry();
    update();
}

QSize TDiagramView::sizeHint() const {
    return SizeOf(index_);
}

QSize TDiagramView::SizeOf(std::size_t index) {
    const QSize size = DiagramFor(pages::kPages[index].kind).size;
    const double scale = std::min(1.0, static_cast<double>(kDiagramMaxHeight) / size.height());
    return {static_cast<int>(std::ceil(size.width() * scale)),
            static_cast<int>(std::ceil(size.height() * scale))};
}

QSize TDiagramView::minimumSizeHint() const {
    return sizeHint();
}

void TDiagramView::paintEvent(QPaintEvent*) {
    GuardEvent([this] {
        const CircuitDiagram& diagram = DiagramFor(pages::kPages[index_].kind);
        QPainter painter(this);
        // The drawing's colours are for a light page: on a dark one it gets
        // a light ground of its own.
        if (palette().color(QPalette::Window).lightness() < 128) {
            painter.fillRect(rect(), QColor(0xf4, 0xf4, 0xf4));
        }
        const double scale = std::min({1.0, static_cast<double>(width()) / diagram.size.width(),
                                       static_cast<double>(height()) / diagram.size.height()});
        const double left = std::floor((width() - diagram.size.width() * scale) / 2);
        painter.translate(std::max(0.0, left), 0);
        if (scale < 1) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
        }
        PaintDiagram(painter, diagram);
    });
}

// ---- The window ------------------------------------------------------------

TFrmDesign::TFrmDesign(QWidget* parent)
    : QMainWindow(parent), separator_(PeopleSeparator(ReadLocaleDecimalSeparator())) {
    setObjectName("FrmDesign");
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowIcon(ApplicationIcon());
    CreateControls();
    ShowChoices();
    // The last design, or the form's defaults, worked out before the window
    // is first shown, so that its first frame holds the figures.
    if (!RestoreDesign()) {
        Recalculate();
    }
    PlaceOnScreen();
    RestoreGeometry();
    circuit_->setFocus(Qt::OtherFocusReason);
}

namespace {

// The window's size where the screen has room for it, and the room kept
// around it for the frame (a title bar and borders), which is not known
// before the window is first shown.
constexpr QSize kPreferredSize(1440, 880);
constexpr QSize kFrameAllowance(16, 40);

}  // namespace

QSize TFrmDesign::DefaultSize(const QSize& free, const QSize& minimum) {
    const QSize room = (free - kFrameAllowance).expandedTo(QSize(0, 0));
    return kPreferredSize.boundedTo(room).expandedTo(minimum);
}

void TFrmDesign::PlaceOnScreen() {
    const QScreen* on = screen();
    if (on == nullptr) {
        resize(kPreferredSize);
        return;
    }
    const QRect free = on->availableGeometry();
    resize(DefaultSize(free.size(), minimumSizeHint()));
    // The frame's top left: the window with its frame in the middle.
    move(free.left() + std::max(0, (free.width() - width() - kFrameAllowance.width()) / 2),
         free.top() + std::max(0, (free.height() - height() - kFrameAllowance.height()) / 2));
}

void TFrmDesign::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName("DesignClient");
    setCentralWidget(client);
    // The form on the left, scrolled when it is taller than the window; the
    // figures table beside it with the full height, so that the figures
    // which choose the parts show at once; the plots on the right. The
    // table and the plots share their room by a splitter.
    auto* layout = new QHBoxLayout(client);
    layout->addWidget(CreateForm(), 0);
    splitter_ = new QSplitter(Qt::Horizontal, client);
    splitter_->setObjectName("DesignSplitter");
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(CreateResults());
    splitter_->addWidget(CreatePlots());
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);
    SetTabOrder();
    ConnectControls();
}

QWidget* TFrmDesign::CreateForm() {
    // The pane: the scrolled form, and below it the buttons, always in view.
    auto* pane = new QWidget;
    pane->setObjectName("DesignFormPane");
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    form_scroll_ = new QScrollArea(pane);
    form_scroll_->setObjectName("DesignFormScroll");
    form_scroll_->setAccessibleName(QString::fromUtf8("输入"));
    form_scroll_->setWidgetResizable(true);
    form_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_scroll_->setFrameShape(QFrame::NoFrame);
    form_scroll_->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the controls in it
    column->addWidget(form_scroll_, 1);

    auto* form = new QWidget;
    form->setObjectName("DesignForm");
    form->setAccessibleName(QString::fromUtf8("输入"));
    auto* layout = new QFormLayout(form);
    form_layout_ = layout;
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setRowWrapPolicy(QFormLayout::DontWrapRows);

    const auto make_label = [](const QString& text, const QString& name, QWidget* parent) {
        auto* label = new QLabel(text, parent);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setAccessibleName(text);
        return label;
    };

    // Top to bottom in the keyboard's order, which is the form's.
    for (const pages::DesignStop& stop : pages::kDesignKeyboardOrder) {
        switch (stop.kind) {
            case pages::DesignStop::Kind::circuit: {
                circuit_ = new QComboBox(form);
                circuit_->setObjectName(QString::fromUtf8(pages::kDesignCircuitListName));
                for (const pages::DesignCircuit& circuit : kDesignCircuits) {
                    circuit_->addItem(Utf8(circuit.caption),
                                      Utf8(design::CircuitName(circuit.circuit)));
                }
                const auto chosen = std::find_if(
                    kDesignCircuits.begin(), kDesignCircuits.end(),
                    [](const auto& c) { return c.circuit == pages::kDesignDefaultCircuit; });
                circuit_->setCurrentIndex(
                    static_cast<int>(std::distance(kDesignCircuits.begin(), chosen)));
                const QString caption = Utf8(pages::kDesignCircuitCaption);
                circuit_->setAccessibleName(caption);
                circuit_->setAccessibleDescription(QString::fromUtf8("整流电路的种类"));
                QLabel* label = make_label(caption, "DesignKindLabel", form);
                label->setBuddy(circuit_);
                layout->addRow(label, circuit_);
                // The diagram at its own size, in the middle of the row.
                diagram_ = new TDiagramView(form);
                diagram_->SetCircuit(static_cast<std::size_t>(circuit_->currentIndex()));
                auto* centre = new QHBoxLayout;
                centre->addStretch(1);
                centre->addWidget(diagram_);
                centre->addStretch(1);
                layout->addRow(centre);
                break;
            }
            case pages::DesignStop::Kind::choice: {
                const auto info =
                    std::find_if(kDesignChoices.begin(), kDesignChoices.end(),
                                 [&](const auto& c) { return c.choice == stop.choice; });
                auto* box = new QGroupBox(Utf8(info->caption), form);
                box->setObjectName(QString::fromStdString(pages::DesignChoiceName(info->choice)));
                box->setAccessibleName(Utf8(info->caption));
                box->setAccessibleDescription(QString::fromUtf8("从中选一项给定"));
                auto* options = new QHBoxLayout(box);
                auto* group = new QButtonGroup(box);
                group->setExclusive(true);
                bool first = true;
                options_.resize(pages::kDesignOptions.size());
                for (std::size_t o = 0; o < pages::kDesignOptions.size(); ++o) {
                    const pages::DesignOption& choice_option = pages::kDesignOptions[o];
                    if (choice_option.choice != stop.choice) {
                        continue;
                    }
                    auto* option = new QRadioButton(Utf8(choice_option.caption), box);
                    option->setObjectName(OptionName(choice_option));
                    option->setAccessibleName(Utf8(choice_option.caption));
                    option->setAccessibleDescription(Utf8(info->caption) + QString::fromUtf8("：") +
                                                     Utf8(choice_option.caption));
                    option->setChecked(first);
                    first = false;
                    group->addButton(option, static_cast<int>(o));
                    options->addWidget(option);
                    options_[o] = option;
                    if (const std::optional<Field> sole = SoleInput(choice_option)) {
                        inputs_[static_cast<std::size_t>(*sole)].option = option;
                    }
                }
                options->addStretch(1);
                const auto index = static_cast<std::size_t>(info - kDesignChoices.begin());
                choice_boxes_.resize(kDesignChoices.size());
                choice_groups_.resize(kDesignChoices.size());
                choice_boxes_[index] = box;
                choice_groups_[index] = group;
                layout->addRow(box);
                break;
            }
            case pages::DesignStop::Kind::input: {
                const DesignInput& input = InputOf(stop.field);
                InputControls& controls = inputs_[static_cast<std::size_t>(stop.field)];
                const QString name = EditName(stop.field);
                controls.row = new QWidget(form);
                controls.row->setObjectName(name + "Row");
                auto* grid = new QGridLayout(controls.row);
                grid->setContentsMargins(0, 0, 0, 0);
                grid->setVerticalSpacing(2);
                controls.edit = new QLineEdit(controls.row);
                controls.edit->setObjectName(name);
                controls.edit->setMaxLength(std::numeric_limits<int>::max());
                controls.edit->setText(Utf8(pages::DefaultText(input.default_text, separator_)));
                controls.edit->setPlaceholderText(
                    Utf8(pages::DefaultText(input.empty_text, separator_)));
                controls.edit->setAccessibleName(Utf8(input.caption));
                controls.edit->setAccessibleDescription(UnitDescription(input));
                if (!input.suggestions.empty()) {
                    // The values offered: a menu at the edit's end (and Alt+Down).
                    auto* menu = new QMenu(controls.edit);
                    menu->setObjectName(name + "Suggestions");
                    const QStringList values =
                        Utf8(input.suggestions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    for (const QString& value : values) {
                        QAction* item =
                            menu->addAction(value + QLatin1Char(' ') + Utf8(input.unit));
                        QLineEdit* edit = controls.edit;
                        connect(item, &QAction::triggered, edit,
                                [edit, value] { GuardEvent([&] { edit->setText(value); }); });
                    }
                    QAction* offer = controls.edit->addAction(ChevronIcon(palette()),
                                                              QLineEdit::TrailingPosition);
                    offer->setObjectName(name + "Offer");
                    offer->setText(QString::fromUtf8("常用值"));
                    offer->setToolTip(QString::fromUtf8("常用值（Alt+↓）"));
                    QLineEdit* edit = controls.edit;
                    connect(offer, &QAction::triggered, edit, [edit, menu] {
                        GuardEvent(
                            [&] { menu->popup(edit->mapToGlobal(edit->rect().bottomLeft())); });
                    });
                    auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), controls.edit,
                                              nullptr, nullptr, Qt::WidgetShortcut);
                    connect(key, &QShortcut::activated, offer, &QAction::trigger);
                }
                controls.unit = make_label(Utf8(input.unit), name + "Unit", controls.row);
                controls.unit->setMinimumWidth(
                    controls.unit->fontMetrics().horizontalAdvance("Hz") + 4);
                controls.message = new QLabel(controls.row);
                controls.message->setObjectName(
                    QString::fromStdString(pages::DesignErrorName(stop.field)));
                controls.message->setTextFormat(Qt::PlainText);
                controls.message->setWordWrap(true);
                controls.message->setTextInteractionFlags(Qt::TextSelectableByMouse);
                controls.message->hide();
                grid->addWidget(controls.edit, 0, 0);
                grid->addWidget(controls.unit, 0, 1);
                grid->addWidget(controls.message, 1, 0, 1, 2);
                controls.caption = make_label(Utf8(input.caption), name + "Label", form);
                controls.caption->setBuddy(controls.edit);
                layout->addRow(controls.caption, controls.row);
                break;
            }
        }
    }

    hint_ = make_label(Utf8(pages::DefaultText(pages::kDesignValueHint, separator_)), "DesignHint",
                       form);
    hint_->setWordWrap(true);
    layout->addRow(hint_);

    auto* buttons = new QHBoxLayout;
    open_ = new QPushButton(QString::fromUtf8("打开(&O)"), pane);
    open_->setObjectName("DesignOpen");
    open_->setAccessibleName(QString::fromUtf8("打开"));
    open_->setAccessibleDescription(QString::fromUtf8("打开设计文件"));
    save_ = new QPushButton(QString::fromUtf8("保存(&S)"), pane);
    save_->setObjectName("DesignSave");
    save_->setAccessibleName(QString::fromUtf8("保存"));
    save_->setAccessibleDescription(QString::fromUtf8("把设计保存为文件"));
    for (QPushButton* button : {open_, save_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Every control there from the start, and no message: the widest the
    // form is, with the widest diagram. The pane keeps that width, scroll
    // bar included, so that neither a message nor the scroll bar coming or
    // going moves the controls or the diagram.
    form_scroll_->setWidget(form);
    const QMargins margins = layout->contentsMargins();
    int widest = form->minimumSizeHint().width();
    for (std::size_t c = 0; c < kDesignCircuits.size(); ++c) {
        widest =
            std::max(widest, TDiagramView::SizeOf(c).width() + margins.left() + margins.right());
    }
    form_scroll_->setFixedWidth(widest + form_scroll_->verticalScrollBar()->sizeHint().width() +
                                2 * form_scroll_->frameWidth());
    return pane;
}

QWidget* TFrmDesign::CreateResults() {
    auto* results = new QWidget;
    results->setObjectName("DesignResults");
    results->setAccessibleName(QString::fromUtf8("计算结果"));
    auto* column = new QVBoxLayout(results);
    column->setContentsMargins(0, 0, 0, 0);

    notice_ = new QLabel(results);
    notice_->setObjectName("DesignNotice");
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setAccessibleName(QString::fromUtf8("提示"));
    notice_->hide();
    column->addWidget(notice_);

    auto* title = new QLabel(QString::fromUtf8("计算结果"), results);
    title->setObjectName("DesignFiguresTitle");
    title->setAccessibleName(title->text());
    QFont title_font = title->font();
    title_font.setBold(true);
    title->setFont(title_font);
    column->addWidget(title);

    status_ = new QLabel(results);
    status_->setObjectName("DesignStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setAccessibleName(QString::fromUtf8("状态"));
    status_->hide();
    column->addWidget(status_);

    figures_ = new TFigureTable(results);
    figures_->setObjectName("DesignFigures");
    figures_->setAccessibleName(QString::fromUtf8("计算结果"));
    figures_->setAccessibleDescription(QString::fromUtf8("设计的各项数值；Ctrl+C 复制整个表格"));
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figures_->setSelectionBehavior(QAbstractItemView::SelectRows);
    figures_->setTabKeyNavigation(false);
    figures_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figures_->verticalHeader()->hide();
    // Rows as tight as the text allows: the table shows every figure on a
    // laptop's screen.
    const int row_height = figures_->fontMetrics().height() + 4;
    figures_->verticalHeader()->setMinimumSectionSize(row_height);
    figures_->verticalHeader()->setDefaultSectionSize(row_height);
    figures_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    figures_->setWordWrap(false);
    figures_->on_copy = [this] { CopyTable(); };
    column->addWidget(figures_, 1);

    notes_ = new QLabel(results);
    notes_->setObjectName("DesignNotes");
    notes_->setTextFormat(Qt::PlainText);
    notes_->setWordWrap(true);
    notes_->setAccessibleName(Utf8(pages::kDesignNotesCaption));
    notes_->hide();
    column->addWidget(notes_);

    auto* buttons = new QHBoxLayout;
    copy_ = new QPushButton(QString::fromUtf8("复制表格(&C)"), results);
    copy_->setObjectName("DesignCopy");
    copy_->setAccessibleName(QString::fromUtf8("复制表格"));
    copy_->setAccessibleDescription(QString::fromUtf8("把输入和计算结果复制为表格"));
    csv_ = new QPushButton(QString::fromUtf8("保存 CSV(&V)"), results);
    csv_->setObjectName("DesignCsv");
    csv_->setAccessibleName(QString::fromUtf8("保存 CSV"));
    csv_->setAccessibleDescription(QString::fromUtf8("把一个周期的波形保存为 CSV 文件"));
    for (QPushButton* button : {copy_, csv_}) {
        button->setAutoDefault(false);
        button->setEnabled(false);  // until there is a design
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return results;
}

QWidget* TFrmDesign::CreatePlots() {
    auto* plots = new QWidget;
    plots->setObjectName("DesignPlots");
    plots->setAccessibleName(QString::fromUtf8("波形"));
    auto* column = new QVBoxLayout(plots);
    column->setContentsMargins(0, 0, 0, 0);
    plot_ = new TDesignPlot(plots);
    plot_->SetTitle(QString::fromUtf8(kSteadyPlotTitle));
    column->addWidget(plot_, 1);
    // Below the steady state, the start-up from switching on.
    start_up_ = new TDesignPlot(plots);
    start_up_->setObjectName("DesignStartUpPlot");
    start_up_->SetTitle(Utf8(pages::kDesignStartUp.caption));
    column->addWidget(start_up_, 1);
    return plots;
}

void TFrmDesign::SetTabOrder() {
    std::vector<QWidget*> order;
    for (const pages::DesignStop& stop : pages::kDesignKeyboardOrder) {
        switch (stop.kind) {
            case pages::DesignStop::Kind::circuit:
                order.push_back(circuit_);
                break;
            case pages::DesignStop::Kind::choice:
                // The options are one stop: only the chosen one takes the Tab
                // key (ShowChoices), the arrows move among them.
                for (std::size_t o = 0; o < pages::kDesignOptions.size(); ++o) {
                    if (pages::kDesignOptions[o].choice == stop.choice) {
                        order.push_back(options_[o]);
                    }
                }
                break;
            case pages::DesignStop::Kind::input:
                order.push_back(inputs_[static_cast<std::size_t>(stop.field)].edit);
                break;
        }
    }
    order.insert(order.end(), {open_, save_, figures_, copy_, csv_});
    for (std::size_t i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void TFrmDesign::ConnectControls() {
    connect(circuit_, &QComboBox::currentIndexChanged, this, [this] {
        GuardEvent([this] {
            ShowChoices();
            Recalculate();
        });
    });
    for (QButtonGroup* group : choice_groups_) {
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            if (checked) {
                GuardEvent([this] {
                    ShowChoices();
                    Recalculate();
                });
            }
        });
    }
    for (const InputControls& controls : inputs_) {
        connect(controls.edit, &QLineEdit::textChanged, this,
                [this] { GuardEvent([this] { Recalculate(); }); });
    }
    connect(copy_, &QPushButton::clicked, this, [this] { GuardEvent([this] { CopyTable(); }); });
    connect(csv_, &QPushButton::clicked, this, [this] { GuardEvent([this] { SaveCsv(); }); });
    connect(open_, &QPushButton::clicked, this, [this] { GuardEvent([this] { OpenDesign(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { GuardEvent([this] { SaveDesign(); }); });
}

std::size_t TFrmDesign::CircuitIndex() const {
    return static_cast<std::size_t>(
        std::clamp(circuit_->currentIndex(), 0, static_cast<int>(kDesignCircuits.size()) - 1));
}

const pages::DesignOption& TFrmDesign::Chosen(std::size_t choice) const {
    const int id = choice_groups_[choice]->checkedId();
    if (id < 0) {
        return pages::OptionGiven(kDesignChoices[choice].choice, 0);
    }
    return pages::kDesignOptions[static_cast<std::size_t>(id)];
}

bool TFrmDesign::IsShown(DesignChoice choice) const {
    const DesignChoice above = pages::ChoiceShowing(choice);
    return above == DesignChoice::none ||
           (IsShown(above) && (Chosen(ChoiceIndex(above)).choices & pages::ChoiceBit(choice)) != 0);
}

bool TFrmDesign::IsShown(Field field) const {
    const DesignChoice owner = pages::ChoiceShowing(field);
    return owner == DesignChoice::none ||
           (IsShown(owner) && (Chosen(ChoiceIndex(owner)).inputs & pages::FieldBit(field)) != 0);
}

bool TFrmDesign::IsSent(Field field) const {
    return IsShown(field) &&
           (!InputOf(field).optional ||
            !inputs_[static_cast<std::size_t>(field)].edit->text().trimmed().isEmpty());
}

void TFrmDesign::ShowChoices() {
    const std::size_t circuit = CircuitIndex();
    const bool three_phase = kDesignCircuits[circuit].three_phase;
    for (std::size_t c = 0; c < kDesignChoices.size(); ++c) {
        // An option the circuit does not offer is hidden; where it was the
        // chosen one, the choice's first option is chosen instead.
        QAbstractButton* first = nullptr;
        for (std::size_t o = 0; o < pages::kDesignOptions.size(); ++o) {
            const pages::DesignOption& choice_option = pages::kDesignOptions[o];
            if (choice_option.choice != kDesignChoices[c].choice) {
                continue;
            }
            QRadioButton* option = options_[o];
            first = first != nullptr ? first : option;
            const bool offered = three_phase || !choice_option.three_phase_only;
            option->setVisible(offered);
            if (!offered && option->isChecked()) {
                const QSignalBlocker quiet(choice_groups_[c]);
                first->setChecked(true);
            }
        }
        // The options are one keyboard stop: the chosen one.
        for (QAbstractButton* option : choice_groups_[c]->buttons()) {
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
    for (std::size_t c = 0; c < kDesignChoices.size(); ++c) {
        form_layout_->setRowVisible(choice_boxes_[c], IsShown(kDesignChoices[c].choice));
    }
    for (const DesignInput& input : kDesignInputs) {
        const InputControls& controls = inputs_[static_cast<std::size_t>(input.field)];
        form_layout_->setRowVisible(controls.row, IsShown(input.field));
    }
    diagram_->SetCircuit(circuit);
}

std::string TFrmDesign::BuildRequest(bool portable) const {
    std::string line = "{\"kind\": ";
    batch::AppendJsonString(line, design::CircuitName(kDesignCircuits[CircuitIndex()].circuit));
    for (const DesignInput& input : kDesignInputs) {
        if (!IsSent(input.field)) {
            continue;
        }
        std::string text = Std(inputs_[static_cast<std::size_t>(input.field)].edit->text());
        if (portable && separator_ != '.') {
            std::replace(text.begin(), text.end(), separator_, '.');
        }
        line += ", \"";
        line += design::FieldKey(input.field);
        line += "\": ";
        batch::AppendJsonString(line, text);
    }
    line += '}';
    return line;
}

std::size_t TFrmDesign::StartUpPoints() {
    return kPlotPoints * static_cast<std::size_t>(pages::kDesignStartUp.periods);
}

std::string TFrmDesign::RequestLine() const {
    return BuildRequest(false);
}

std::string TFrmDesign::PortableRequestLine() const {
    return BuildRequest(true);
}

void TFrmDesign::Recalculate() {
    if (applying_) {
        return;
    }
    const std::string line = RequestLine();
    design::Answer answer;
    batch::DesignProblem problem;
    bool answered =
        batch::SolveDesignJsonLine(line, separator_ == '.' ? '\0' : separator_, answer, problem);
    std::vector<design::WaveformPoint> points;
    std::vector<design::WaveformPoint> start_up;
    if (answered) {
        try {
            points.resize(kPlotPoints);
            design::SampleWaveform(answer.inputs, points);
            // From the worst switch-on phase found, or winding 1's crest
            // where the surge has no bound.
            const double phase = answer.solution.figures.surge_phase;
            start_up.resize(StartUpPoints());
            design::SampleStartUp(
                answer.inputs, std::isfinite(phase) ? phase : pages::kDesignStartUp.unbounded_phase,
                pages::kDesignStartUp.periods, start_up.data(), start_up.size());
        } catch (const design::DesignError& error) {
            problem = batch::DesignErrorProblem(error, batch::DesignNaming::kJson);
            answered = false;
        }
    }
    if (!answered) {
        // A rejected text is told at its field; anything else on the status
        // line. The figures shown stay those of the last design.
        const std::optional<Field> field = design::FieldFromKey(problem.field.value_or(""));
        if (field && IsSent(*field)) {
            MarkField(field, PeopleMessage(problem.message));
            SetStatus({});
        } else {
            MarkField(std::nullopt, {});
            SetStatus(PeopleMessage(problem.message));
        }
        return;
    }
    MarkField(std::nullopt, {});
    SetStatus({});
    shown_request_ = line;
    shown_circuit_ = CircuitIndex();
    shown_inputs_.clear();
    for (const DesignInput& input : kDesignInputs) {
        if (IsSent(input.field)) {
            shown_inputs_.emplace_back(input.field,
                                       inputs_[static_cast<std::size_t>(input.field)].edit->text());
        }
    }
    shown_answer_ = answer;
    FillFigures();
    // The start-up spans that many of the steady state's periods.
    const double span = points.back().time * pages::kDesignStartUp.periods;
    plot_->SetWaveform(std::move(points), answer.solution.figures, separator_);
    start_up_->SetStartUp(std::move(start_up), span, answer.solution.figures, separator_);
    copy_->setEnabled(true);
    csv_->setEnabled(true);
}

void TFrmDesign::MarkField(std::optional<Field> field, const QString& message) {
    for (const DesignInput& input : kDesignInputs) {
        const InputControls& controls = inputs_[static_cast<std::size_t>(input.field)];
        const bool marked = field == input.field;
        if (!marked && !controls.message->isVisibleTo(controls.row) &&
            controls.edit->styleSheet().isEmpty()) {
            continue;  // not marked before either
        }
        if (marked) {
            // A frame in the error colour, and the message below the edit,
            // which is also the edit's description for a screen reader.
            const QString colour = ErrorColour(palette()).name();
            controls.edit->setStyleSheet(
                QString("QLineEdit { border: 2px solid %1; border-radius: 3px; padding: 1px; }")
                    .arg(colour));
            controls.message->setStyleSheet(QString("QLabel { color: %1; }").arg(colour));
            controls.message->setText(message);
            controls.message->setAccessibleName(message);
            controls.message->show();
            controls.edit->setAccessibleDescription(UnitDescription(input) +
                                                    QString::fromUtf8("。错误：") + message);
        } else {
            controls.edit->setStyleSheet({});
            controls.message->clear();
            controls.message->setAccessibleName({});
            controls.message->hide();
            controls.edit->setAccessibleDescription(UnitDescription(input));
        }
    }
    marked_ = field;
}

void TFrmDesign::SetStatus(const QString& text) {
    if (status_->text() == text) {
        return;
    }
    status_->setText(text);
    status_->setAccessibleName(text.isEmpty() ? QString::fromUtf8("状态") : text);
    status_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        QAccessibleEvent event(status_, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void TFrmDesign::SetNotice(const QString& text) {
    notice_->setText(text);
    notice_->setAccessibleName(text.isEmpty() ? QString::fromUtf8("提示") : text);
    notice_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        QAccessibleEvent event(notice_, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

namespace {

// The rows of the figures table of an answer: what the design found where
// the request (its inputs, by field) asks for it, then every figure that
// any design of the answer has; each with the nominal value, and the E12
// design's, the low and the high mains' and the E12 design's at both ends
// where the answer has them (NaN in a column without a number).
struct FigureRow {
    std::string_view key;  // the figure's; empty for what the design found
    std::string_view caption;
    std::string_view unit;
    double value = 0;
    std::optional<double> e12;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> e12_low;
    std::optional<double> e12_high;
};

// The designs of an answer that stand in the table's columns: the nominal
// one first.
std::vector<const design::Solution*> ColumnSolutions(const design::Answer& answer) {
    std::vector<const design::Solution*> solutions = {&answer.solution};
    if (answer.cap_sized) {
        solutions.push_back(&answer.e12_solution);
    }
    for (const std::optional<design::MainsEnd>* end : {&answer.low_mains, &answer.high_mains}) {
        if (*end) {
            solutions.push_back(&(*end)->solution);
            if (answer.cap_sized) {
                solutions.push_back(&(*end)->e12_solution);
            }
        }
    }
    return solutions;
}

std::vector<FigureRow> FigureRows(const design::Answer& answer, pages::DesignFieldSet asked) {
    std::vector<FigureRow> rows;
    const double none = std::numeric_limits<double>::quiet_NaN();
    const bool mains = answer.low_mains && answer.high_mains;
    for (const pages::DesignSizedRow& sized : pages::kDesignSizedRows) {
        if ((sized.asked_by & asked) == 0) {
            continue;
        }
        if (const std::optional<double> value = SizedValue(answer, sized.key)) {
            FigureRow row;
            row.caption = sized.caption;
            row.unit = sized.unit;
            row.value = *value;
            if (answer.cap_sized) {
                row.e12 = SizedValue(answer, sized.e12_key).value_or(none);
            }
            if (mains) {
                row.low = none;
                row.high = none;
                if (answer.cap_sized) {
                    row.e12_low = none;
                    row.e12_high = none;
                }
            }
            rows.push_back(row);
        }
    }
    const std::vector<const design::Solution*> solutions = ColumnSolutions(answer);
    for (std::size_t i = 0; i < pages::kDesignFigures.size(); ++i) {
        // An optional figure may be left out of one design and not of
        // another (the regulator out of regulation at low mains alone): its
        // row shows where any column has it.
        const design::FigureInfo& info = design::kFigureTable[i];
        if (std::none_of(solutions.begin(), solutions.end(), [&](const design::Solution* s) {
                return design::HasFigure(s->figures, info);
            })) {
            continue;
        }
        double design::Figures::*member = FigureMember(i);
        FigureRow row;
        row.key = pages::kDesignFigures[i].key;
        row.caption = pages::kDesignFigures[i].caption;
        row.unit = pages::kDesignFigures[i].unit;
        row.value = answer.solution.figures.*member;
        if (answer.cap_sized) {
            row.e12 = answer.e12_solution.figures.*member;
        }
        if (mains) {
            row.low = answer.low_mains->solution.figures.*member;
            row.high = answer.high_mains->solution.figures.*member;
            if (answer.cap_sized) {
                row.e12_low = answer.low_mains->e12_solution.figures.*member;
                row.e12_high = answer.high_mains->e12_solution.figures.*member;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// An end of the mains for people: "−10 %", "+7,5 %", "0 %".
QString MainsEndText(double percent, char separator) {
    const QString number = PeopleText(design::FormatPlain(std::fabs(percent)), separator);
    const QString sign = percent < 0   ? QString::fromUtf8("−")
                         : percent > 0 ? QStringLiteral("+")
                                       : QString();
    return sign + number + QStringLiteral(" %");
}

// The mains tolerance among the inputs of the design shown, read as the
// request read it; nothing where there is none.
std::optional<design::MainsTolerance> ShownTolerance(
    const std::vector<std::pair<Field, QString>>& inputs, char separator) {
    for (const auto& [field, text] : inputs) {
        if (field != Field::mains_tolerance) {
            continue;
        }
        try {
            return design::ParseMainsTolerance(Std(text.trimmed()),
                                               separator == '.' ? '\0' : separator);
        } catch (const design::DesignError&) {
            return std::nullopt;  // never: the design shown read it
        }
    }
    return std::nullopt;
}

pages::DesignFieldSet FieldsOf(const std::vector<std::pair<Field, QString>>& inputs) {
    pages::DesignFieldSet fields = 0;
    for (const auto& input : inputs) {
        fields |= pages::FieldBit(input.first);
    }
    return fields;
}

}  // namespace

void TFrmDesign::FillFigures() {
    if (!shown_answer_) {
        return;
    }
    const design::Answer& answer = *shown_answer_;
    const bool mains = answer.low_mains && answer.high_mains;
    const pages::DesignColumns& columns =
        answer.cap_sized ? pages::kDesignSizedColumns : pages::kDesignGivenColumns;
    QStringList headers = {Utf8(columns.item)};
    if (mains) {
        // The ends of the mains as the request gives them, on a line of
        // their own below the caption, which keeps the columns narrow:
        // "低电网电压" over "−10 %". The E12 capacitor's design at the ends
        // stands either side of its own column.
        const pages::DesignMainsColumns& ends = pages::kDesignMainsColumns;
        const std::optional<design::MainsTolerance> tolerance =
            ShownTolerance(shown_inputs_, separator_);
        const auto with_end = [&](std::string_view caption, bool low) {
            return tolerance ? Utf8(caption) + QLatin1Char('\n') +
                                   MainsEndText(low ? tolerance->low : tolerance->high, separator_)
                             : Utf8(caption);
        };
        headers << with_end(ends.low, true) << Utf8(ends.nominal) << with_end(ends.high, false);
        if (answer.cap_sized) {
            headers << with_end(ends.e12_low, true) << Utf8(columns.e12)
                    << with_end(ends.e12_high, false);
        }
    } else {
        headers << Utf8(columns.value);
        if (answer.cap_sized) {
            headers << Utf8(columns.e12);
        }
    }
    const std::vector<FigureRow> rows = FigureRows(answer, FieldsOf(shown_inputs_));
    figures_->setColumnCount(static_cast<int>(headers.size()));
    figures_->setHorizontalHeaderLabels(headers);
    figures_->setRowCount(static_cast<int>(rows.size()));
    const auto cell = [this](int row, int column, const QString& text, bool number) {
        QTableWidgetItem* item = figures_->item(row, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            figures_->setItem(row, column, item);
        }
        item->setText(text);
        item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                      : Qt::AlignLeft | Qt::AlignVCenter);
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const FigureRow& figure = rows[r];
        const int row = static_cast<int>(r);
        // A value the answer cannot give as a number (an unbounded surge, a
        // start-up that did not settle, a regulator out of regulation) says
        // why in its place.
        const auto people = [&](std::optional<double> value) {
            return value && std::isfinite(*value) ? PeopleValue(*value, figure.unit, separator_)
                                                  : Utf8(pages::NoNumberText(figure.key));
        };
        int column = 0;
        cell(row, column++, Utf8(figure.caption), false);
        if (mains) {
            cell(row, column++, people(figure.low), true);
        }
        cell(row, column++, people(figure.value), true);
        if (mains) {
            cell(row, column++, people(figure.high), true);
        }
        if (mains && answer.cap_sized) {
            cell(row, column++, people(figure.e12_low), true);
        }
        if (answer.cap_sized) {
            cell(row, column++, people(figure.e12), true);
        }
        if (mains && answer.cap_sized) {
            cell(row, column++, people(figure.e12_high), true);
        }
    }
    // The answer's notes, each figure by its caption.
    QStringList notes;
    for (const std::string& note : answer.notes) {
        notes << QStringLiteral("• ") + PeopleMessage(note);
    }
    notes_->setText(notes.isEmpty() ? QString()
                                    : Utf8(pages::kDesignNotesCaption) + QString::fromUtf8("：\n") +
                                          notes.join(QLatin1Char('\n')));
    notes_->setAccessibleName(notes_->text().isEmpty() ? Utf8(pages::kDesignNotesCaption)
                                                       : notes_->text());
    notes_->setVisible(!notes.isEmpty());
    // Every column as wide as it needs, the values' columns sharing the
    // rest; the table never narrower than all of them, so that it has no
    // horizontal scrolling.
    int needed = 2 * figures_->frameWidth() + figures_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < figures_->columnCount(); ++c) {
        needed += figures_->ContentWidth(c);
    }
    figures_->setMinimumWidth(needed);
    figures_->SpreadColumns();
}

QString TFrmDesign::TableText() const {
    if (!shown_answer_) {
        return {};
    }
    const design::Answer& answer = *shown_answer_;
    const bool sized = answer.cap_sized;
    const bool mains = answer.low_mains && answer.high_mains;
    QStringList lines;
    // Item, value and unit, then the E12 design's and the mains' columns
    // where the answer has them, and with both the E12 design's at the ends.
    const auto add = [&](QStringList cells, const QStringList& e12, const QStringList& ends,
                         const QStringList& e12_ends) {
        if (sized) {
            cells << e12;
        }
        if (mains) {
            cells << ends;
        }
        if (sized && mains) {
            cells << e12_ends;
        }
        lines << cells.join(QLatin1Char('\t'));
    };
    const auto& copied = pages::kDesignCopiedColumns;
    add({Utf8(copied[0]), Utf8(copied[1]), Utf8(copied[2])}, {Utf8(copied[3])},
        {Utf8(copied[4]), Utf8(copied[5])}, {Utf8(copied[6]), Utf8(copied[7])});
    // The circuit and the inputs have no E12 or mains values.
    lines << QStringList{
        Utf8(pages::kDesignCircuitCaption),
        Utf8(kDesignCircuits[shown_circuit_].caption),
        {}}.join(QLatin1Char('\t'));
    for (const auto& [field, text] : shown_inputs_) {
        lines << QStringList{Utf8(InputOf(field).name), text, Utf8(InputOf(field).unit)}.join(
            QLatin1Char('\t'));
    }
    for (const FigureRow& row : FigureRows(answer, FieldsOf(shown_inputs_))) {
        // A figure the answer has no number for carries the words of its
        // cell; a value no column has (a sized row's) stays empty.
        const auto plain = [&](std::optional<double> value) {
            if (value && std::isfinite(*value)) {
                return PlainNumber(*value, separator_);
            }
            const std::string_view text = pages::NoNumberText(row.key);
            return value && !row.key.empty() && text != pages::kDesignNoValueText ? Utf8(text)
                                                                                  : QString();
        };
        add({Utf8(row.caption), plain(row.value), Utf8(row.unit)}, {plain(row.e12)},
            {plain(row.low), plain(row.high)}, {plain(row.e12_low), plain(row.e12_high)});
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TFrmDesign::CopyTable() {
    const QString text = TableText();
    if (text.isEmpty()) {
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    SetStatus(QString::fromUtf8("已复制表格。"));
}

QString TFrmDesign::ApplyRequest(std::string_view text, std::vector<std::string>& unknown) {
    // The members the request may have, and each member it has of another
    // name as it is found, so that every one of them can be named.
    std::deque<std::string> other_names;
    std::vector<std::string_view> names(batch::kDesignMemberNames.begin(),
                                        batch::kDesignMemberNames.end());
    std::vector<batch::JsonMember> members;
    batch::JsonRequest::Shape shape;
    // A member of the request given twice, as the first reading (of the
    // request's members alone) finds it; a member of another name may be.
    std::optional<std::string> repeated;
    for (;;) {
        members.assign(names.size(), {});
        std::optional<std::string> other;
        shape = batch::ReadJsonObject(text, names, members, other,
                                      other_names.empty() ? &repeated : nullptr);
        if (shape != batch::JsonRequest::Shape::kObject || !other ||
            other_names.size() == kMaxUnknownMembers) {
            break;
        }
        other_names.push_back(*other);
        names.push_back(other_names.back());
    }
    if (shape == batch::JsonRequest::Shape::kInvalid) {
        return "not a valid JSON text";
    }
    if (shape == batch::JsonRequest::Shape::kNotObject) {
        return "expected a JSON object";
    }
    if (repeated) {
        // As rectcalc refuses it: a second value would silently replace the
        // first.
        std::string message = "duplicate member ";
        batch::AppendJsonString(message, *repeated);
        return Utf8(message + "; give each member once");
    }
    const batch::JsonMember& kind = members[0];
    if (kind.type == batch::JsonMember::Type::kAbsent) {
        return "kind: missing";
    }
    if (kind.type != batch::JsonMember::Type::kString) {
        return "kind: expected a text";
    }
    batch::DesignProblem problem;
    const std::optional<design::Circuit> circuit = batch::DesignCircuit(kind.text, problem);
    if (!circuit) {
        return Utf8(problem.message);
    }
    // Which inputs are there: the choices are checked as rectcalc checks them.
    design::Request given;
    given.circuit = *circuit;
    pages::DesignFieldSet given_fields = 0;
    for (std::size_t f = 0; f < design::kFieldCount; ++f) {
        const batch::JsonMember& member = members[1 + f];
        if (member.type == batch::JsonMember::Type::kAbsent) {
            continue;
        }
        if (member.type == batch::JsonMember::Type::kOther) {
            return Utf8(design::FieldKey(static_cast<Field>(f))) + ": expected a number or a text";
        }
        batch::SetDesignField(given, static_cast<Field>(f), 0);
        given_fields |= pages::FieldBit(static_cast<Field>(f));
    }
    if (std::optional<batch::DesignProblem> choice =
            batch::CheckDesignChoices(given, batch::DesignNaming::kJson)) {
        return Utf8(choice->message);
    }

    applying_ = true;
    const auto circuit_row = std::find_if(kDesignCircuits.begin(), kDesignCircuits.end(),
                                          [&](const auto& c) { return c.circuit == *circuit; });
    circuit_->setCurrentIndex(static_cast<int>(circuit_row - kDesignCircuits.begin()));
    for (const pages::DesignChoiceInfo& info : kDesignChoices) {
        const pages::DesignOption& option = pages::OptionGiven(info.choice, given_fields);
        options_[static_cast<std::size_t>(&option - pages::kDesignOptions.data())]->setChecked(
            true);
    }
    for (const DesignInput& input : kDesignInputs) {
        const batch::JsonMember& member = members[1 + static_cast<std::size_t>(input.field)];
        const InputControls& controls = inputs_[static_cast<std::size_t>(input.field)];
        if (member.type != batch::JsonMember::Type::kAbsent) {
            controls.edit->setText(Utf8(member.text));
        } else if (input.optional && IsShown(input.field)) {
            // Its default applies, as the request says; an input the design
            // does not show keeps its text for when it is chosen again.
            controls.edit->clear();
        }
    }
    applying_ = false;
    ShowChoices();
    Recalculate();
    unknown.assign(other_names.begin(), other_names.end());
    return {};
}

QString TFrmDesign::OpenDesignFile(const QString& path) {
    QFile file(path);
    const QString shown_name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        return QString::fromUtf8("无法读取“%1”：%2").arg(path, file.errorString());
    }
    // A file is read as rectcalc reads a design file: at most as many bytes
    // as a request may hold (one more tells a larger file, or an endless
    // device, without reading it all), after a UTF-8 byte order mark as
    // editors on Windows write one.
    constexpr qint64 limit = static_cast<qint64>(batch::kDesignRequestLimit);
    const QByteArray content = file.size() > limit ? QByteArray() : file.read(limit + 1);
    if (file.size() > limit || content.size() > limit) {
        return QString::fromUtf8("“%1”大于设计文件的上限 %2 MiB（%3 字节）")
            .arg(path)
            .arg(limit >> 20)
            .arg(limit);
    }
    if (file.error() != QFileDevice::NoError) {
        return QString::fromUtf8("无法读取“%1”：%2").arg(path, file.errorString());
    }
    std::string_view text(content.constData(), static_cast<std::size_t>(content.size()));
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    if (text.empty()) {
        return shown_name + QString::fromUtf8("：") + PeopleMessage("empty file");
    }
    std::vector<std::string> unknown;
    const QString problem = ApplyRequest(text, unknown);
    if (!problem.isEmpty()) {
        return shown_name + QString::fromUtf8("：") + PeopleMessage(Std(problem));
    }
    if (unknown.empty()) {
        SetNotice({});
    } else {
        std::string known;
        for (const std::string_view name : batch::kDesignMemberNames) {
            known += known.empty() ? "" : ", ";
            known += name;
        }
        SetNotice(QString::fromUtf8("设计文件 %1 中有未知项，未读取：%2（可用的项：%3）")
                      .arg(shown_name, Utf8(QuotedList(unknown)), Utf8(known)));
    }
    return {};
}

QString TFrmDesign::SaveDesignFile(const QString& path) const {
    QSaveFile file(path);
    const std::string line = PortableRequestLine() + "\n";
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(line.data(), static_cast<qint64>(line.size())) !=
            static_cast<qint64>(line.size()) ||
        !file.commit()) {
        return QString::fromUtf8("无法写入“%1”：%2").arg(path, file.errorString());
    }
    return {};
}

QString TFrmDesign::SaveWaveformCsv(const QString& path) const {
    if (!shown_answer_) {
        return QString::fromUtf8("还没有可以写出的设计");
    }
    const design::Inputs& inputs = shown_answer_->inputs;
    std::vector<design::WaveformPoint> points(kCsvPoints);
    try {
        design::SampleWaveform(inputs, points);
    } catch (const design::DesignError& error) {
        return PeopleMessage(batch::DesignErrorProblem(error, batch::DesignNaming::kJson).message);
    }
    const int windings = design::WindingCount(inputs.circuit);
    std::string text;
    batch::AppendWaveformCsvHeader(text, windings);
    for (const design::WaveformPoint& point : points) {
        batch::AppendWaveformCsvRecord(text, point, windings);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return QString::fromUtf8("无法写入“%1”：%2").arg(path, file.errorString());
    }
    return {};
}

void TFrmDesign::OpenDesign() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString::fromUtf8("打开设计"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), DesignFileFilter());
    if (path.isEmpty()) {
        return;
    }
    if (const QString problem = OpenDesignFile(path); !problem.isEmpty()) {
        HandleEventError(Exception(Std(problem)));
    }
}

void TFrmDesign::SaveDesign() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, QString::fromUtf8("保存设计"),
        folder + "/design-" + Utf8(design::CircuitName(kDesignCircuits[CircuitIndex()].circuit)) +
            ".json",
        DesignFileFilter());
    if (path.isEmpty()) {
        return;
    }
    if (const QString problem = SaveDesignFile(path); !problem.isEmpty()) {
        HandleEventError(Exception(Std(problem)));
    }
}

void TFrmDesign::SaveCsv() {
    if (!shown_answer_) {
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, QString::fromUtf8("保存 CSV"),
        folder + "/waveform-" + Utf8(design::CircuitName(shown_answer_->inputs.circuit)) + ".csv",
        CsvFileFilter());
    if (path.isEmpty()) {
        return;
    }
    if (const QString problem = SaveWaveformCsv(path); !problem.isEmpty()) {
        HandleEventError(Exception(Std(problem)));
    }
}

bool TFrmDesign::RestoreDesign() {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    const QByteArray request = settings.value("design").toString().toUtf8();
    if (request.isEmpty()) {
        return false;
    }
    // A design that no longer reads leaves the form as it is.
    std::vector<std::string> unknown;
    return ApplyRequest(
               std::string_view(request.constData(), static_cast<std::size_t>(request.size())),
               unknown)
        .isEmpty();
}

void TFrmDesign::RestoreGeometry() {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    const QByteArray geometry = settings.value("geometry").toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    }
}

void TFrmDesign::SaveSettings() const {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.setValue("design", Utf8(PortableRequestLine()));
    settings.setValue("geometry", saveGeometry());
}

void TFrmDesign::SetDecimalSeparator(char separator) {
    separator = PeopleSeparator(separator);
    if (separator == separator_) {
        return;
    }
    // An edit that still shows its default text shows it with the new
    // separator; any other text stays as it was typed.
    applying_ = true;
    for (const DesignInput& input : kDesignInputs) {
        QLineEdit* edit = inputs_[static_cast<std::size_t>(input.field)].edit;
        if (edit->text() == Utf8(pages::DefaultText(input.default_text, separator_))) {
            edit->setText(Utf8(pages::DefaultText(input.default_text, separator)));
        }
        edit->setPlaceholderText(Utf8(pages::DefaultText(input.empty_text, separator)));
    }
    applying_ = false;
    hint_->setText(Utf8(pages::DefaultText(pages::kDesignValueHint, separator)));
    separator_ = separator;
    FillFigures();
    if (shown_answer_) {
        plot_->SetWaveform(plot_->Points(), shown_answer_->solution.figures, separator_);
        start_up_->SetStartUp(start_up_->Points(), start_up_->Span(),
                              shown_answer_->solution.figures, separator_);
    }
    Recalculate();
}

void TFrmDesign::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        GuardEvent([this] { SetDecimalSeparator(ReadLocaleDecimalSeparator()); });
    } else if (event->type() == QEvent::PaletteChange && marked_) {
        GuardEvent([this] {
            const QString message = inputs_[static_cast<std::size_t>(*marked_)].message->text();
            MarkField(marked_, message);
        });
    }
    QMainWindow::changeEvent(event);
}

void TFrmDesign::closeEvent(QCloseEvent* event) {
    GuardEvent([this] { SaveSettings(); });
    QMainWindow::closeEvent(event);
}

}  // namespace korvan
