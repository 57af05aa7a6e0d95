/*
 * Describes the two window variants as data. The form's constructor creates the controls in row
 * order and binds its fields by the names given here, while value labels are also found by role; a
 * renamed row therefore still compiles but leaves its field null. In the variant with histories
 * the Tag of a file button picks the target in Button1Click: 0 is the input, 1 and 2 are the
 * histories.
 */
#include "harness/window/UtestLayout.h"

#include "harness/window/Identity.h"

namespace harness {
namespace {

using K = ControlKind;
using H = ClickHandler;
using R = Role;

}  // namespace

// Left, top, width, height in design pixels; caption; Tag.
const Layout kLayoutWithHistories{
    {K::Label, {L"LblVersie", 120, 24, 57, 16, L"", 0}, H::None, R::Version},
    {K::Label, {L"LblInput", 236, 77, 69, 16, L"", 0}, H::None, R::Input},
    {K::Label, {L"LblUitvoer", 120, 257, 75, 16, L"", 0}, H::None, R::Output},
    {K::Label, {L"LblFoutcode", 120, 281, 75, 16, L"", 0}, H::None, R::Code},
    {K::Label, {L"LblReken", 120, 329, 52, 16, L"", 0}, H::None, R::Time},
    {K::Label, {L"LblHist1", 236, 109, 85, 16, L"", 0}, H::None, R::Hist1},
    {K::Label, {L"LblHist2", 236, 141, 85, 16, L"", 0}, H::None, R::Hist2},
    {K::Button, {L"Button1", 40, 72, 81, 25, L"Select XML", 0}, H::Button1Click},
    {K::StaticText, {L"StaticText1", 40, 24, 70, 20, L"Versie DLL", 0}, H::None},
    {K::StaticText, {L"StaticText2", 136, 76, 76, 20, L"Invoer  XML:", 0}, H::None},
    {K::StaticText, {L"StaticText3", 40, 256, 79, 20, L"Uitvoer XML:", 0}, H::None},
    {K::Button, {L"Button2", 40, 224, 185, 25, L"Bereken uitvoer", 0}, H::Button2Click},
    {K::StaticText, {L"StaticText4", 40, 280, 61, 20, L"Foutcode", 0}, H::None},
    {K::StaticText, {L"StaticText5", 40, 328, 61, 20, L"Rekentijd", 0}, H::None},
    {K::StaticText, {L"StaticText6", 136, 108, 89, 20, L"Historie1 XML:", 0}, H::None},
    {K::StaticText, {L"StaticText7", 136, 140, 89, 20, L"Historie2 XML:", 0}, H::None},
    {K::Button, {L"Button4", 40, 104, 81, 25, L"Select XML", 1}, H::Button1Click},
    {K::Button, {L"Button5", 40, 136, 81, 25, L"Select XML", 2}, H::Button1Click},
};

// Button1 is the only file button here and its Tag is not read. The path label is LblInvoer, not
// LblInput, so the form reaches it through Role::Input. LblVersie, LblUitvoer, LblFoutcode and
// LblReken must be in both tables, because the form uses those fields without a null check. Values
// stand right of their texts: StaticText2 ends at 40 + 73 = 113 and LblInvoer starts at 120.
const Layout kLayoutInputOnly{
    {K::Label, {L"LblVersie", 120, 24, 57, 16, L"", 0}, H::None, R::Version},
    {K::Label, {L"LblInvoer", 120, 105, 69, 16, L"", 0}, H::None, R::Input},
    {K::Label, {L"LblUitvoer", 120, 193, 75, 16, L"", 0}, H::None, R::Output},
    {K::Label, {L"LblFoutcode", 120, 217, 75, 16, L"", 0}, H::None, R::Code},
    {K::Label, {L"LblReken", 120, 265, 52, 16, L"", 0}, H::None, R::Time},
    {K::Button, {L"Button1", 40, 72, 185, 25, L"Kies een xml", 0}, H::Button1Click},
    {K::StaticText, {L"StaticText1", 40, 24, 70, 20, L"Versie DLL", 0}, H::None},
    {K::StaticText, {L"StaticText2", 40, 104, 73, 20, L"Invoer XML:", 0}, H::None},
    {K::StaticText, {L"StaticText3", 40, 192, 79, 20, L"Uitvoer XML:", 0}, H::None},
    {K::Button, {L"Button2", 40, 160, 185, 25, L"Bereken uitvoer", 0}, H::Button2Click},
    {K::StaticText, {L"StaticText4", 40, 216, 61, 20, L"Foutcode", 0}, H::None},
    {K::StaticText, {L"StaticText5", 40, 264, 61, 20, L"Rekentijd", 0}, H::None},
};

// The identity must have a layout. The tables are vectors filled during start-up, so call this
// only once static initialisation is over.
const Layout& LayoutFor(const Identity& identity) { return *identity.layout; }

}  // namespace harness
