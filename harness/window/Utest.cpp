/*
 * Builds the main window from the identity's layout table and fills in its start state. The
 * constructor creates a control per row, wires its click handler and then binds the fields by
 * component name. FormCreate runs later, blanks the value labels, creates the engine and shows its
 * version. The global RekenDll set there is the engine that a run uses.
 */
#include "harness/window/Utest.h"

#include "harness/run/OpenEngine.h"
#include "harness/window/UtestLayout.h"
#include "platform/base/Exception.h"

TForm1* Form1 = nullptr;
engine::AutoObject RekenDll;

namespace {

template <class T>
void Bind(const platform::TForm& form, T*& field, const wchar_t* name) {
    // The cast also gives null for a component of another class, so a row whose kind disagrees
    // with the field's type leaves the field null.
    field = dynamic_cast<T*>(form.FindComponent(name));
}

// A field is bound to the component of its own name, which the layout table
// gives; a component the variant lacks leaves it null.
#define UTEST_BIND(field) Bind(*this, field, L"" #field)

}  // namespace

// The identity is kept by reference and must outlive the form; the handlers capture this, so they
// are valid only while the form exists.
TForm1::TForm1(const harness::Identity& identity)
    : platform::TForm(platform::FormArgs{identity.caption, 696, 480}), identity_(identity) {
    using harness::ClickHandler;
    using harness::ControlKind;
    for (const harness::LayoutRow& row : harness::LayoutFor(identity)) {
        platform::TControl* control = nullptr;
        switch (row.kind) {
            case ControlKind::Label: control = &AddLabel(row.args); break;
            case ControlKind::StaticText: control = &AddStaticText(row.args); break;
            case ControlKind::Button: control = &AddButton(row.args); break;
        }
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
    // Binding has to wait until the loop above has created the controls, since it looks them up by
    // name.
    UTEST_BIND(LblVersie);
    UTEST_BIND(LblInput);
    UTEST_BIND(LblInvoer);
    UTEST_BIND(LblUitvoer);
    UTEST_BIND(LblFoutcode);
    UTEST_BIND(LblReken);
    UTEST_BIND(LblHist1);
    UTEST_BIND(LblHist2);
    UTEST_BIND(Button1);
    UTEST_BIND(Button2);
    UTEST_BIND(Button4);
    UTEST_BIND(Button5);
    UTEST_BIND(StaticText1);
    UTEST_BIND(StaticText2);
    UTEST_BIND(StaticText3);
    UTEST_BIND(StaticText4);
    UTEST_BIND(StaticText5);
    UTEST_BIND(StaticText6);
    UTEST_BIND(StaticText7);
    SetUpDlgXml();
    OnCreate = [this](platform::TObject* sender) { FormCreate(sender); };
}

platform::TControl* TForm1::LabelFor(harness::Role role) const {
    for (const harness::LayoutRow& row : harness::LayoutFor(identity_))
        if (row.role == role) return FindComponent(row.args.name);
    return nullptr;
}

// Dereferenced without a check, which holds because both layout tables have a row with
// Role::Input; a new table needs one too.
platform::TControl& TForm1::InputLabel() const { return *LabelFor(harness::Role::Input); }

void TForm1::FormCreate(platform::TObject* /*Sender*/) {
    // In the variant without histories LabelFor gives null for Hist1 and Hist2, and those roles
    // are skipped.
    for (const harness::Role role : harness::kValueRoles)
        if (platform::TControl* label = LabelFor(role)) label->SetCaption(L"");
    RekenDll = harness::CreateEngine(identity_);
    LblVersie->SetCaption(harness::EngineVersion(RekenDll));
}
