// The linkage the GUI tests draw on the input page: joints 1 to 8 placed like the reference
// figure, inside the white area of the input page at its usual size.
#pragma once

#include <QPoint>
#include <array>

namespace testkit {

inline const std::array<QPoint, 8> Figure
    = {QPoint(50, 300),  QPoint(80, 250),  QPoint(180, 220), QPoint(200, 300),
       QPoint(120, 150), QPoint(230, 140), QPoint(300, 300), QPoint(170, 60)};

}  // namespace testkit
