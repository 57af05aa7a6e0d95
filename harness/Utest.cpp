/*
 * Builds the main window from the layout rows of the program's identity and starts the engine
 * behind it. The constructor creates the controls, connects their click handlers and binds them to
 * fields by name. FormCreate, stored as the OnCreate handler, then empties the start-up labels,
 * creates the engine and shows its version. The engine object is a global, so the run handler
 * calls the same one.
 */
#include "harness/Utest.h"

#include "harness/UtestLayout.h"
#include "platform/base/Exception.h"

TForm1* Form1 = nullptr;
// Filled by FormCreate, called by Button2Click and released by RunProgram once the forms are
// destroyed.
engine::AutoObject RekenDll;

namespace {

// Sets the field to null when the lookup gives null or a control of another class, so a field that
// only one variant has needs a test before use.
template <class T>
void Bind(const platform::TForm& form, T*& field, const wchar_t* name) {
    field = dynamic_cast<T*>(form.FindComponent(name));
}

}  // namespace

TForm1::TForm1(const harness::Identity& identity)
    : platform::TForm(platform::FormArgs{identity.caption, 696, 480}), identity_(identity) {
    using harness::ClickHandler;
    using harness::ControlKind;
    // The rows are taken in their stored order, which is the creation order of the controls.
    for (const harness::LayoutRow& row : harness::LayoutFor(identity)) {
        platform::TControl* control = nullptr;
        switch (row.kind) {
            case ControlKind::Label: control = &AddLabel(row.args); break;
            case ControlKind::StaticText: control = &AddStaticText(row.args); break;
            case ControlKind::Button: control = &AddButton(row.args); break;
        }
        // Relies on the switch above having set `control`; a new ControlKind needs a case there
        // before its rows can carry a handler.
        switch (row.onClick) {
            case ClickHandler::None: break;
            case ClickHandler::Button1Click:
                control->OnClick = [this](platform::TObject* sender) { Button1Click(sender); };
                break;
            case ClickHandler::Button2Click:
                control->OnClick = [this](platform::TObject* sender) { Button2Click(sender); };
                break;
        }
    }
    // Binding looks the controls up by name, so it has to come after the loop that creates them.
    Bind(*this, LblVersie, L"LblVersie");
    Bind(*this, LblInput, L"LblInput");
    Bind(*this, LblInvoer, L"LblInvoer");
    Bind(*this, LblUitvoer, L"LblUitvoer");
    Bind(*this, LblFoutcode, L"LblFoutcode");
    Bind(*this, LblReken, L"LblReken");
    Bind(*this, LblHist1, L"LblHist1");
    Bind(*this, LblHist2, L"LblHist2");
    Bind(*this, Button1, L"Button1");
    Bind(*this, Button2, L"Button2");
    Bind(*this, Button4, L"Button4");
    Bind(*this, Button5, L"Button5");
    Bind(*this, StaticText1, L"StaticText1");
    Bind(*this, StaticText2, L"StaticText2");
    Bind(*this, StaticText3, L"StaticText3");
    Bind(*this, StaticText4, L"StaticText4");
    Bind(*this, StaticText5, L"StaticText5");
    Bind(*this, StaticText6, L"StaticText6");
    Bind(*this, StaticText7, L"StaticText7");
    SetUpDlgXml();
    // Only stored here; the constructor itself does not touch the engine.
    OnCreate = [this](platform::TObject* sender) { FormCreate(sender); };
}

// The label's name differs per row, "LblInput" or "LblInvoer", so it is looked up through the
// identity and must exist in that row's layout.
platform::TControl& TForm1::InputLabel() const { return *FindComponent(identity_.inputLabel); }

void TForm1::FormCreate(platform::TObject* /*Sender*/) {
    for (const wchar_t* const* name = identity_.startupLabels; *name != nullptr; ++name)
        FindComponent(*name)->SetCaption(L"");

    try {
        RekenDll = engine::AutoObject::Create(identity_.progId);
    } catch (...) {
        // The user sees the row's own text, and the original failure travels along as the cause.
        // current_exception gives it only while the handler is active.
        throw platform::Exception(identity_.loadFailure, std::current_exception());
    }

    std::wstring version;
    try {
        // Both flags are passed so that the engine may offer the version as a method or as a
        // property.
        version = engine::VariantToText(RekenDll.Call(L"GetVersieDll", DISPATCH_METHOD | DISPATCH_PROPERTYGET));
    } catch (...) {
        throw platform::Exception(L"Kan Versienummer niet uitlezen", std::current_exception());
    }
    // Reached only when the version was read; after a failure the label stays empty from the loop
    // above.
    LblVersie->SetCaption(version);
}
