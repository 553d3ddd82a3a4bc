// Each page made on the records of its factory, with the factory for the pages it opens next.
#include "app/application_pages.h"

#include "animation/quorvel_animation.h"
#include "app/help.h"
#include "app/quorvelDlg.h"
#include "input/quorvel1.h"

std::unique_ptr<platform::Page> ApplicationPages::title()
{
    return std::make_unique<CQuorvelDlg>(records_, *this);
}

std::unique_ptr<platform::Page> ApplicationPages::input()
{
    return std::make_unique<quorvel1>(records_, *this);
}

std::unique_ptr<platform::Page> ApplicationPages::animation()
{
    return std::make_unique<quorvel_animation>(records_, *this);
}

std::unique_ptr<platform::Page> ApplicationPages::help() { return std::make_unique<::help>(); }
