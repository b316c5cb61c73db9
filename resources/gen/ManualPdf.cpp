/*
 * Builds one Markdown text from the manual followed by a generated appendix, and prints it to an
 * A4 PDF through QTextDocument. InstructionSection turns each line of the instructions file into a
 * heading with bullets. When IMAGE_<n>.png loads from the picture directory, it also adds an image
 * reference whose file name doubles as the resource name. WriteManualPdf then registers each
 * loaded image under that name, so the references resolve when the document is printed.
 */
#include "ManualPdf.h"

#include <QFile>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

namespace {

// Indexed by the instruction number's last digit, folded into 0 to 3.
const char* const kCaptions[] = {"Set Program Mode", "Set RUN Mode", "Enable Slave Programming",
                                 "Disable Slave Programming"};

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct TPicture {
    QString name;
    QImage image;
};

// One subsection per instruction: its number, caption, lines and picture.
QString InstructionSection(const QString& instructions, const QString& pictureDir,
                           QList<TPicture>& pictures) {
    QString md = QStringLiteral("\n\n## Appendix: the instructions for each board\n\n"
                                "The window shows these instructions when a card must be put into boot "
                                "mode, back into run mode, or when the base card must enable or disable "
                                "slave programming. The number is PCB number x 10 + 0 (boot mode), "
                                "1 (run mode), 2 (enable slave programming) or 3 (disable it).\n\n");
    // Each usable line is the number, a tab, then the text. Lines with no tab, or starting with
    // one, are skipped, and a number that fails to parse becomes 0.
    for (const QString& line : instructions.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        const int number = line.left(tab).toInt();
        const QString text = line.mid(tab + 1);
        // For 10523 this gives "### 10523: PCB 1052, Disable Slave Programming"; a last digit from
        // 4 to 9 wraps around, so 7 gets caption 3.
        md += QStringLiteral("### %1: PCB %2, %3\n\n")
                  .arg(number)
                  .arg(number / 10)
                  .arg(QString::fromLatin1(kCaptions[number % 10 % 4]));
        // The '%' separators in the text give one bullet per part, each trimmed of surrounding
        // spaces.
        for (const QString& part : text.split(QLatin1Char('%')))
            md += QStringLiteral("- %1\n").arg(part.trimmed());
        const QString name = QStringLiteral("IMAGE_%1.png").arg(number);
        // The picture is loaded here both to learn whether it exists and to hand its image to the
        // document; the Markdown refers to it only by file name.
        const QImage picture(pictureDir + QLatin1Char('/') + name);
        if (picture.isNull()) {
            md += QStringLiteral("\n(no picture: the window shows \"No Image Found\")\n\n");
        } else {
            pictures.append({name, picture});
            md += QStringLiteral("\n![%1](%2)\n\n").arg(number).arg(name);
        }
    }
    return md;
}

} // namespace

bool WriteManualPdf(const QString& markdownFile, const QString& instructionsFile, const QString& pictureDir,
                    const QString& pdfFile) {
    // An unreadable file reads as empty, so a missing or empty file gives false before anything is
    // written.
    const QString manual = ReadText(markdownFile);
    const QString instructions = ReadText(instructionsFile);
    if (manual.isEmpty() || instructions.isEmpty())
        return false;
    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    doc.setDefaultFont(font);
    QList<TPicture> pictures;
    const QString section = InstructionSection(instructions, pictureDir, pictures);
    doc.setMarkdown(manual + section);
    // After the text: setting it clears the document's resources.
    for (const TPicture& picture : pictures)
        doc.addResource(QTextDocument::ImageResource, QUrl(picture.name), picture.image);

    QPdfWriter writer(pdfFile);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("Flash Programming Software - Operator Manual"));
    writer.setCreator(QStringLiteral("Flash Programming Software"));
    doc.print(&writer);
    // Success is judged by the PDF file existing once printing is done.
    return QFile::exists(pdfFile);
}
