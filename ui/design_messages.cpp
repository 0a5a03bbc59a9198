// The design window's messages for people: the library's and the batch
// protocol's English put into Chinese, with the inputs' and figures'
// captions.
#include "design_window.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>
#include <variant>

#include "application.h"
#include "design_file.h"
#include "design_form.h"
#include "design_json.h"
#include "design_window_parts.h"
#include "images/application_icon.h"
#include "images/circuit_diagrams.h"
#include "json_reader.h"
#include "json_writer.h"
#include "numeric_text.h"
#include "page_description.h"
#include "value_text.h"

namespace korvan {

using namespace design_window;

// ---- Messages for people ---------------------------------------------------

namespace {

// The caption of a key a message names: an input's (its edit's label, or
// with short_name its short name), a figure's, or the circuit's for "kind".
QString CaptionOfKey(const QString& key, bool short_name) {
    const std::string name = Std(key);
    // The lookup goes from the circuit's own key to the inputs and then to the figures, and the
    // first hit wins. The short_name choice touches inputs alone; "kind" and the figures give the
    // same caption either way.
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
    // Callers test isNull(), so an unknown key has to give a null text here; an empty but non-null
    // one would pass for a caption and leave a gap in the sentence.
    return {};
}

// "volt, line_volt and target_voltage" or "cap, ripple" by their captions,
// "次边电压、线电压、目标负载电压"; a null text where one is no key.
QString CaptionList(const QString& keys, bool short_name) {
    QStringList captions;
    // The copy is needed because replace() changes its text in place. Turning " and " into ", "
    // first leaves one separator to split at, so "volt, line_volt and target_voltage" gives three
    // parts.
    for (const QString& part : QString(keys)
                                   .replace(QStringLiteral(" and "), QStringLiteral(", "))
                                   .split(QStringLiteral(", "))) {
        const QString caption = CaptionOfKey(part, short_name);
        // One unknown part rejects the whole list. PeopleMessage relies on this to tell a prefix
        // of keys from an ordinary sentence that happens to contain ": ".
        if (caption.isNull()) {
            return {};
        }
        captions << caption;
    }
    return captions.join(QString::fromUtf8("、"));
}

// Short names are for keys inside a sentence; PeopleMessage asks CaptionList for the full captions
// when keys stand in front of one. The result is null as soon as one of the keys is unknown.
QString Names(const QString& keys) {
    return CaptionList(keys, true);
}

// A circuit's name by its caption; null for no circuit.
QString CircuitCaption(const QString& name) {
    const std::optional<design::Circuit> circuit = design::CircuitFromName(Std(name));
    // The enumerator's number is the index into kDesignCircuits, so that table must list the
    // circuits in the order of design::Circuit. Reordering one without the other would pair names
    // with wrong captions.
    return circuit ? Utf8(kDesignCircuits[static_cast<std::size_t>(*circuit)].caption) : QString();
}

// A formula of a message in the form's words: "2 x 0.7 V" as "2 × 0.7 V",
// "sqrt(2) x volt" as "√2 × 次边电压", the peaks named in Chinese.
QString Formula(QString text) {
    text.replace(QStringLiteral("the peak line voltage "), QString::fromUtf8("线电压峰值 "));
    text.replace(QStringLiteral("the peak voltage "), QString::fromUtf8("峰值电压 "));
    static const QRegularExpression root(QStringLiteral(R"(sqrt\((\d+)\))"));
    // "\\1" puts back the digits the expression captured, so "sqrt(2)" becomes "√2" and the
    // brackets go.
    text.replace(root, QString::fromUtf8("√\\1"));
    // The spaces around the x are part of the match, so an x inside a word or a key stays as it
    // is.
    text.replace(QStringLiteral(" x "), QString::fromUtf8(" × "));
    // Inputs by their short names.
    static const QRegularExpression word(QStringLiteral(R"(\b[a-z][a-z_]*[a-z]\b)"));
    // The loop copies the text piece by piece into out; done is the offset of the first character
    // not copied yet. For "√2 × volt" the match starts at 5 and ends at 9: the five characters
    // before it are copied, then the short name, and done becomes 9.
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<Field> field = design::FieldFromKey(Std(match.captured()));
        // A word that is no input leaves done where it is, so it is copied unchanged with the next
        // piece or with the tail.
        if (!field) {
            continue;
        }
        out += text.mid(done, match.capturedStart() - done) + Utf8(InputOf(*field).name);
        done = match.capturedEnd();
    }
    // The tail after the last replaced word; with no replacement done is still 0 and this is the
    // whole text.
    return out + text.mid(done);
}

// A pattern of the messages: a regular expression of the whole text, and
// what it says in Chinese from the parts it captured (parts[1], ...); a
// null text where a part is not understood, and the next pattern is tried.
struct MessagePattern {
    // Matched against the whole text, never a part of it. Each unescaped bracket is a capture
    // whose number say uses as an index, so adding or removing one shifts the parts after it.
    const char* english;
    // A plain function pointer, so the lambdas in the tables must not capture anything; all they
    // need comes in through parts, where parts[0] is the whole text.
    QString (*say)(const QStringList& parts);
};

// A table of patterns with each expression compiled, once.
template <std::size_t N>
class MessagePatterns {
  public:
    // Keeps a reference to the table and does not copy it, so the table must outlive this object.
    // Both tables used here are static for that reason.
    explicit MessagePatterns(const MessagePattern (&patterns)[N]) : patterns_(patterns) {
        for (std::size_t i = 0; i < N; ++i) {
            // Anchoring makes a pattern such as "missing" match that text alone and not a longer
            // one containing it. With the dot matching everything, a quoted input that contains a
            // line break is still recognised.
            expressions_[i] = QRegularExpression(
                QRegularExpression::anchoredPattern(QString::fromUtf8(patterns[i].english)),
                QRegularExpression::DotMatchesEverythingOption);
        }
    }

    // What the first pattern that matches and understands the text says;
    // null where none does.
    QString Say(const QString& text) const {
        // Table order is priority: a specific pattern has to stand before a general one that would
        // match the same text.
        for (std::size_t i = 0; i < N; ++i) {
            const QRegularExpressionMatch match = expressions_[i].match(text);
            if (match.hasMatch()) {
                // A match alone is not enough: a null text from say means that a captured part was
                // unknown, and the search goes on with the next pattern.
                if (QString said = patterns_[i].say(match.capturedTexts()); !said.isNull()) {
                    return said;
                }
            }
        }
        return {};
    }

  private:
    const MessagePattern (&patterns_)[N];
    // expressions_[i] belongs to patterns_[i]; Say uses the same index for both.
    std::array<QRegularExpression, N> expressions_;
};

QString Chinese(const char* text) {
    return QString::fromUtf8(text);
}

// Why a range is what it is, the bracket of a range's message.
QString Why(const QString& why) {
    // The pattern ending in "over the 2 diodes of a path" must stay before the plain "the peak"
    // one, whose last capture would take that ending in as well. For example "2 x the peak voltage
    // 24 V, over the 2 diodes of a path" gives "峰值电压 24 V 的 2 倍，由一条通路的 2 个二极管分担".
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
             // The Chinese names the peak before its factor, so the captures are handed over in
             // reverse: p[2] fills %1 and p[1] fills %2.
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
             // This pattern ends in " here", so being anchored it cannot take the longer message
             // with the ESR, which goes on after that word.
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
             // The placeholders stand in the order of the Chinese sentence, not of the captures:
             // %2 is the capacitor and comes first, %1 is what the supply delivers.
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
    // Built on the first call and kept, so the expressions are compiled once and not for each
    // message.
    static const MessagePatterns whys(kWhys);
    const QString said = whys.Say(why);
    // A reason without a pattern may be just a formula, so it goes through Formula and is never
    // dropped: "2 x 0.7 V" comes back as "2 × 0.7 V", and an unknown sentence stays in English
    // apart from such replacements.
    return said.isNull() ? Formula(why) : said;
}

// Declared ahead because Nested and Detail call each other: patterns in Detail's table hand a
// captured part to Nested. The recursion ends because such a part is always shorter than the text
// it was cut from.
QString Detail(const QString& detail);

// A message within a message, in Chinese where a pattern knows it.
QString Nested(const QString& detail) {
    const QString said = Detail(detail);
    // Falls back to the English text, so a message whose wording changes in the library is still
    // shown, only untranslated.
    return said.isNull() ? detail : said;
}

// The Chinese of a message without the names before it, or a null text
// where no pattern knows it.
QString Detail(const QString& detail) {
    // The order of the "must be" patterns matters. A range with both a reason and a value comes
    // first, then the one with a value, then the one with a reason, then the bare range; the bare
    // one would match all the others and leave English words inside its last capture.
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
             // In "must be from 1 V to 5 V (reason), not 7 V" the lazy captures stop early and
             // give "1 V" and "5 V". The reason's capture is greedy up to the last "), not ", so
             // brackets inside the reason stay with it. Passing all parts in one arg() call keeps
             // a "%1" inside a part from being filled in as a placeholder.
             return Chinese("必须在 %1 至 %2 之间（%3），当前为 %4")
                 .arg(p[1], p[2], Why(p[3]), p[4]);
         }},
        {R"(must be from (.*?) to (.*?), not (.*))",
         [](const QStringList& p) {
             return Chinese("必须在 %1 至 %2 之间，当前为 %3").arg(p[1], p[2], p[3]);
         }},
        {R"(must be at least the rated voltage (.*?) \(a transformer's voltage falls under load\), not (.*))",
         [](const QStringList& p) {
             // Has to come before the general "must be at least" patterns, which would match too
             // and carry the words "the rated voltage" untranslated into the limit.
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
             // The general "must be below" pattern after this one would match as well, with the
             // English "the no-load voltage" as part of its limit.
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
             // The names are still in the text when the message had another prefix of keys before
             // them, since PeopleMessage takes off just the first one.
             const QString names = Names(p[1]);
             // Returning the null names tells Say to try the next pattern; without the check the
             // sentence would appear with a hole where the names belong. The other patterns that
             // look up names follow the same rule.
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
             // A percent sign with no digit after it is no placeholder for arg(), so "-100 %"
             // passes through unchanged.
             return Chinese("下限必须大于 -100 % 且不大于 0，当前为 %1").arg(p[1]);
         }},
        {R"(the high end must be from 0 to 100 %, not (.*))",
         [](const QStringList& p) {
             return Chinese("上限必须在 0 至 100 % 之间，当前为 %1").arg(p[1]);
         }},
        {R"(at (low|high) mains \((.*?) %\) the secondary voltage (.*?) becomes (.*?), outside its range: it (.*))",
         [](const QStringList& p) {
             // The pattern swallows the "it" before the last capture, so that p[5] starts with
             // "must" and fits the range patterns above. "at low mains (-10 %) the secondary
             // voltage 12 V becomes 10.8 V, outside its range: it must be at least 11 V, not 10.8
             // V" hands "must be at least 11 V, not 10.8 V" to Nested. The name of the mains end
             // comes from the form's column captions, so both use the same words.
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
             // The two keys are joined with ", " because that is the separator CaptionList splits
             // at; one call then checks and names both.
             const QString names = Names(p[1] + QStringLiteral(", ") + p[2]);
             return names.isNull() ? names : Chinese("请给出%1，或两者都给").arg(names);
         }},
        {R"((\w+) is for the three-phase circuits; give (\w+) for (.*))",
         [](const QStringList& p) {
             const QString line = Names(p[1]);
             const QString phase = Names(p[2]);
             const QString circuit = CircuitCaption(p[3]);
             // Three lookups, and each can fail; one unknown part is enough to give the text up.
             // The circuit is the last capture but stands before the phase input in the Chinese
             // sentence.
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
             // Both sides can be formulas: a drop of "2 x 0.7 V" becomes "2 × 0.7 V", and in
             // "sqrt(2) x volt" the root sign and the input's short name are put in.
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
             // The opening words are the form's own text for this figure when it has no number.
             // arg() applies to the second piece alone, so a percent sign in the first would not
             // be touched.
             return Utf8(pages::NoNumberText("regulator_dissipation")) +
                    Chinese("：负载电压平均值 %1，低于稳压器输出电压").arg(p[1]);
         }},
        {R"(([a-z_]+) (at low mains|at high mains|with the E12 capacitor|at low mains with the E12 capacitor|at high mains with the E12 capacitor): (.*))",
         [](const QStringList& p) {
             // p[2] is the full column phrase although the shorter "at low mains" is tried first:
             // the pattern demands ": " right after it, which makes the expression go on to the
             // longer alternative.
             const QString caption = CaptionOfKey(p[1], false);
             const pages::DesignMainsColumns& ends = pages::kDesignMainsColumns;
             const bool e12 = p[2].endsWith(QStringLiteral("E12 capacitor"));
             // The mains end is read from the start of the phrase and the capacitor from its end:
             // "at high mains with the E12 capacitor" gives e12_high, "at low mains" gives low.
             // "with the E12 capacitor" alone starts with neither end and falls to the last case.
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
             // The unit is part of the pattern and not of the capture, so the Chinese text has to
             // write the V again.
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
             // This pattern's raw string needs the delimiter "re" because it contains a bracket
             // followed by a quote, which would end a plain raw string early. A member that is no
             // known key gives null, and the message stays in English.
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
             // The names of the kinds are kept as the message gives them; just the separators
             // between them change. The copy is needed because p is const and replace() works in
             // place.
             return Chinese("“%1”不是电路的种类；种类有 %2")
                 .arg(p[1], QString(p[2])
                                .replace(QStringLiteral(" and "), QString::fromUtf8("、"))
                                .replace(QStringLiteral(", "), QString::fromUtf8("、")));
         }},
    };
    // The figures without a number (the answer's notes), in the library's
    // words and the form's.
    const QString unbounded = Utf8(design::kUnboundedSurgeText);
    // These texts are compared with the library's constants as a whole, so rewording a constant
    // needs no change here. The longer form with the ESR is built from the same constant and
    // tested separately, as equality does not cover it.
    if (detail == unbounded) {
        return Utf8(pages::kDesignUnboundedText);
    }
    if (detail == unbounded + QStringLiteral(" (or the capacitor's esr)")) {
        return Utf8(pages::kDesignUnboundedText) + Chinese("（或电容的 ESR）");
    }
    if (detail == Utf8(design::kNotSettledText)) {
        return Utf8(pages::NoNumberText("settling_time"));
    }
    // The table is fully built before Say runs, so the patterns that come back here through Nested
    // find it ready.
    static const MessagePatterns details(kDetails);
    return details.Say(detail);
}

}  // namespace

// The way in from outside: a prefix of keys is turned into captions, and the rest goes through
// Nested to the pattern table. The result can be partly or wholly English where no pattern fits,
// so callers get a text to show even for an unknown message.
QString PeopleMessage(std::string_view message) {
    const QString text = Utf8(message);
    // The inputs or figures the message is about, by their keys before ": ".
    if (const qsizetype colon = text.indexOf(QStringLiteral(": ")); colon > 0) {
        // Splits at the first ": ". In "volt: must be greater than 0, not -5" the colon is at 4,
        // so left(4) is the key and mid(6) starts at "must".
        const QString captions = CaptionList(text.left(colon), false);
        if (!captions.isNull()) {
            const QString rest = text.mid(colon + 2);
            return captions + QString::fromUtf8("：") + Nested(rest);
        }
    }
    // Reached when there is no ": " or when the words before it are not all keys. The text then
    // goes on undivided, because patterns such as "the solver did not settle: (.*)" need their own
    // colon.
    return Nested(text);
}

}  // namespace korvan
