// Renders the operator manual to PDF: the Markdown source, followed by a section that lists
// every operator instruction with its board picture, so the printed manual and the window
// always show the same texts and pictures.
#pragma once

#include <QString>

// pictureDir holds IMAGE_<n>.png for the instructions that have a picture.
bool WriteManualPdf(const QString& markdownFile, const QString& instructionsFile, const QString& pictureDir,
                    const QString& pdfFile);
