// The design window's files and settings: design files opened and saved,
// the waveform saved as CSV, the last design and the window's place kept.
#include "design_window.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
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

// Reads the whole text before touching a control, so a text that cannot be read leaves the form as
// it was and `unknown` unset. The problem comes back in the reader's own words; OpenDesignFile
// puts it through PeopleMessage. An empty result says only that the request was read into the
// fields: Recalculate may still find that its design cannot be done.
QString TFrmDesign::ApplyRequest(std::string_view text, std::vector<std::string>& unknown) {
    const std::variant<batch::DesignFileContents, std::string> read = batch::ReadDesignFile(text);
    if (const std::string* problem = std::get_if<std::string>(&read)) {
        return Utf8(*problem);
    }
    const batch::DesignFileContents& contents = std::get<batch::DesignFileContents>(read);
    const std::optional<design::Circuit> circuit = contents.circuit;
    // The texts by field, and which fields the file gives.
    std::array<std::optional<std::string>, design::kFieldCount> given_texts;
    // One bit for each field given; OptionGiven picks every choice's option from this set, since
    // the file holds values and no options.
    pages::DesignFieldSet given_fields = 0;
    for (const auto& [field, field_text] : contents.texts) {
        given_texts[static_cast<std::size_t>(field)] = field_text;
        given_fields |= pages::FieldBit(field);
    }

    // The setters below emit change signals while the fields hold a mixture of the old design and
    // the new. The flag stays up until the last field is set, and a single recalculation follows.
    applying_ = true;
    const auto circuit_row = std::find_if(kDesignCircuits.begin(), kDesignCircuits.end(),
                                          [&](const auto& c) { return c.circuit == *circuit; });
    circuit_->setCurrentIndex(static_cast<int>(circuit_row - kDesignCircuits.begin()));
    // The options are set before the texts, because IsShown(input.field) in the next loop depends
    // on the chosen options.
    for (const pages::DesignChoiceInfo& info : kDesignChoices) {
        const pages::DesignOption& option = pages::OptionGiven(info.choice, given_fields);
        // The place in options_ is the option's distance from the start of kDesignOptions, so
        // OptionGiven has to return a reference into that array, not to a copy.
        options_[static_cast<std::size_t>(&option - pages::kDesignOptions.data())]->setChecked(
            true);
    }
    // A given text is set even where its input is not shown. A required input that the file leaves
    // out keeps its old text.
    for (const DesignInput& input : kDesignInputs) {
        const std::optional<std::string>& given =
            given_texts[static_cast<std::size_t>(input.field)];
        const InputControls& controls = inputs_[static_cast<std::size_t>(input.field)];
        if (given) {
            controls.edit->setText(Utf8(*given));
        } else if (input.optional && IsShown(input.field)) {
            // Its default applies, as the request says; an input the design
            // does not show keeps its text for when it is chosen again.
            controls.edit->clear();
        }
    }
    applying_ = false;
    // Runs once applying_ is down, and shows the right inputs before the design is worked out from
    // them.
    ShowChoices();
    Recalculate();
    unknown = contents.unknown;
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
    // A file that reports a size over the limit is not read at all. The check of content.size()
    // catches one that reports too little, such as a device with size 0.
    const QByteArray content = file.size() > limit ? QByteArray() : file.read(limit + 1);
    if (file.size() > limit || content.size() > limit) {
        return QString::fromUtf8("“%1”大于设计文件的上限 %2 MiB（%3 字节）")
            .arg(path)
            .arg(limit >> 20)
            .arg(limit);
    }
    // Checked before the test for empty text, as a failed read can also return no bytes and would
    // otherwise be reported as an empty file.
    if (file.error() != QFileDevice::NoError) {
        return QString::fromUtf8("无法读取“%1”：%2").arg(path, file.errorString());
    }
    // A view into `content`, not a copy, so `content` has to outlive the call of ApplyRequest.
    std::string_view text(content.constData(), static_cast<std::size_t>(content.size()));
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Removed before the test for empty text, so a file of just these three bytes counts as empty.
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
    // Unknown members do not stop the design from being applied; they are only named in the
    // notice. A file without any clears the notice left by an earlier one.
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

// Writes what the fields hold now, whether or not it has an answer; SaveWaveformCsv writes the
// design shown instead. QSaveFile writes to a temporary file that replaces the target only at
// commit(), so a failure before that leaves an existing file whole.
QString TFrmDesign::SaveDesignFile(const QString& path) const {
    QSaveFile file(path);
    const std::string line = PortableRequestLine() + "\n";
    // The order matters: commit() is reached only after a successful open and a complete write,
    // and a short write counts as a failure.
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
    // The vector's size sets how many points are sampled: 1000 give a header and 1000 records.
    std::vector<design::WaveformPoint> points(kCsvPoints);
    try {
        // Sampling and formatting finish in memory before the file is opened, so a DesignError
        // leaves the target untouched.
        design::SampleWaveform(inputs, points);
    } catch (const design::DesignError& error) {
        return PeopleMessage(batch::DesignErrorProblem(error, batch::DesignNaming::kJson).message);
    }
    // The header and every record get the same count, which keeps their columns in step.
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
    // An empty path means that the dialog was cancelled, which is no error.
    if (path.isEmpty()) {
        return;
    }
    if (const QString problem = OpenDesignFile(path); !problem.isEmpty()) {
        HandleEventError(Exception(Std(problem)));
    }
}

void TFrmDesign::SaveDesign() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested name follows the circuit chosen in the form: one named "bridge" gives
    // "design-bridge.json".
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
    // A missing key gives an empty text, so a first start returns false.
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
    // Stored with "." as the decimal separator, so that "3,3" is kept as "3.3" and still reads if
    // the regional settings change before the next start. Inputs that are not shown are left out.
    settings.setValue("design", Utf8(PortableRequestLine()));
    settings.setValue("geometry", saveGeometry());
}

}  // namespace korvan
