// An operator for tests: records everything the engine shows and answers questions from a
// script (or OK when the script has run out).
#pragma once

#include <deque>

#include <QString>
#include <QStringList>

#include "app/OperatorUi.h"
#include "image/ProductInfo.h"

class TScriptedOperatorUi : public TOperatorUi {
public:
    struct TShown {
        QString what; // "error", "information", "plain", "box"
        QString text;
        QString caption;
    };
    std::vector<TShown> shown;
    std::deque<bool> answers; // next answers to OK/Cancel questions; empty: OK
    int chipInfoShown = 0;
    ProductInfo lastChipInfo;

    void ShowMessageForm(TMessageKind kind, const QString& text) override {
        shown.push_back({kind == mkError ? QStringLiteral("error") : QStringLiteral("information"), text, {}});
    }
    void ShowPlainMessage(const QString& text) override { shown.push_back({QStringLiteral("plain"), text, {}}); }
    bool ShowCaptionBox(const QString& text, const QString& caption, TBoxButtons buttons) override {
        shown.push_back({QStringLiteral("box"), text, caption});
        if (buttons == TBoxButtons::Ok || answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowChipInfo(const ProductInfo&, const ProductInfo& chipInfo) override {
        ++chipInfoShown;
        lastChipInfo = chipInfo;
    }

    QStringList Texts() const {
        QStringList texts;
        for (const TShown& s : shown)
            texts << s.text;
        return texts;
    }
};
