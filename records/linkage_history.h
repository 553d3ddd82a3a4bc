// The undo history of the linkage the user enters: one step for each finished drag, click, Clear,
// Open linkage, Use of a fit and committed field, each holding the whole linkage before and after.
// It outlives the pages, so Back and Submit carry it from one page to the other.
#pragma once

#include "files/linkage_file.h"
#include "model/linkage.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUndoStack;
namespace platform {
class Page;
}

// A point the linkage was fitted to, in the model's frame (joint 1 at the origin, y up).
struct FitPoint {
    double x = 0;
    double y = 0;
    bool operator==(const FitPoint&) const = default;
};

// The points as given, moved into the linkage's frame: each less the place of joint 1 among them.
std::vector<FitPoint> fitPointsOf(const LinkageFilePoints& given);

// The linkage as the user entered it, whole: what one step puts back.
struct LinkageState {
    DimensionSet dimensions{};
    // The sketch as the input page holds it; Submit takes its branches from it.
    InputSketch sketch{};
    // The points of the fit the linkage came from; empty for any other linkage.
    std::vector<FitPoint> fitPoints;
    // The same points as the fit was given them, with their crank angles and joint 1's place among
    // them, as a linkage file keeps them; none for a linkage from anywhere but a fit or its file.
    std::optional<LinkageFilePoints> fitGiven{};
    // Where the animation page showed it, when it did: the row on show and the view's origin, so
    // that an undone drag puts the frame back as it was. No part of the linkage itself.
    std::int32_t shownRow = -1;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    // The view's unit length there, which sets its scale (a framed view's own); 0 when the page
    // never showed it, and the page then puts it in view as a newly submitted linkage.
    double unitLength = 0;
};

// Bit for bit, the linkage only: a step that changes nothing is not recorded.
bool sameLinkage(const LinkageState& a, const LinkageState& b);

// Steps kept before the oldest is dropped.
inline constexpr int HistoryLimit = 1000;

class LinkageHistory {
public:
    LinkageHistory();
    ~LinkageHistory();
    LinkageHistory(const LinkageHistory&) = delete;
    LinkageHistory& operator=(const LinkageHistory&) = delete;

    QUndoStack& stack() { return *stack_; }

    // A step the user has just made, already on show. `text` completes "Undo " and "Redo " in the
    // menus ("drag of joint 7"). Nothing when the linkage is the same after as before.
    void record(const QString& text, const LinkageState& before, const LinkageState& after);

    // The linkage now holds work made with the additions (a drag, a fit used, a file opened, an
    // undo or redo): from here on, work not saved is asked about before the program ends. A user
    // who never touches an addition is never asked, as before.
    void markAdditionsWork() { additionsWork_ = true; }
    // The linkage as it stands is in a file: just saved, or just opened.
    void markSaved();
    // Work of the additions that the linkage holds and no file does.
    bool unsaved() const;

    // The page on show puts a linkage back through `show` when a step is undone or redone; a page
    // leaving stops it only if it is still the one registered, as the next page registers before
    // the last is destroyed.
    void showOn(const void* page, std::function<void(const LinkageState&)> show);
    void leave(const void* page);
    void show(const LinkageState& state) const;

private:
    std::unique_ptr<QUndoStack> stack_;
    bool additionsWork_ = false;
    const void* page_ = nullptr;
    std::function<void(const LinkageState&)> show_;
};

// "Undo" and "Redo" at the end of the page's window menu, with what they would undo, and their
// keys (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y) on the page while the menu is closed, whichever of the
// page's fields has the keyboard.
void addUndoItems(platform::Page& page, LinkageHistory& history);
