// The help page: the user guide in four boxes (introduction, title page, input page, animation
// page), opened modally above whichever page asked for it.
#pragma once

#include <QString>

#include "platform/page.h"

class help : public platform::Page {
    Q_OBJECT
public:
    help();

    // Control ids of the four boxes, top left, bottom left, top right, bottom right.
    static constexpr int IntroductionBox = 1060;
    static constexpr int TitlePageBox = 1061;
    static constexpr int InputPageBox = 1062;
    static constexpr int AnimationPageBox = 1063;
    // Longest text a box takes; every stored text is shorter.
    static constexpr int MaxChars = 2000;

    QString introductionText;
    QString titlePageText;
    QString inputPageText;
    QString animationPageText;

protected:
    // The base's initialisation puts the texts in the boxes and the focus on OK, the first tab stop.
    void doDataExchange(platform::DataExchange& exchange) override;
};
