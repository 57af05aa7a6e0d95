#pragma once
// The form unit Utest: the main window TForm1 of the three harness programs,
// the global Form1 and the unit-level engine variable RekenDll. The window is
// built from its layout table (harness/UtestLayout.cpp) in the variant of the
// program's identity row; a component that the variant lacks stays null.
#include <string>

#include "engine/AutoObject.h"
#include "harness/window/Identity.h"
#include "platform/window/Button.h"
#include "platform/window/Form.h"
#include "platform/window/Label.h"
#include "platform/window/Object.h"
#include "platform/window/OpenDialog.h"
#include "platform/window/StaticText.h"

class TForm1 : public platform::TForm {
public:
    // Builds the whole window, hidden, with every component and event wired.
    // OnCreate (FormCreate) runs afterwards, from TApplication::CreateForm.
    explicit TForm1(const harness::Identity& identity);

    // The program's identity row.
    const harness::Identity& Ident() const noexcept { return identity_; }

    // Components, owned by the form.
    platform::TLabel* LblVersie = nullptr;
    platform::TLabel* LblInput = nullptr;   // TestQelReken
    platform::TLabel* LblInvoer = nullptr;  // TestDovReken, TestZepReken
    platform::TLabel* LblUitvoer = nullptr;
    platform::TLabel* LblFoutcode = nullptr;
    platform::TLabel* LblReken = nullptr;
    platform::TLabel* LblHist1 = nullptr;  // TestQelReken
    platform::TLabel* LblHist2 = nullptr;  // TestQelReken
    platform::TButton* Button1 = nullptr;
    platform::TButton* Button2 = nullptr;
    platform::TButton* Button4 = nullptr;  // TestQelReken
    platform::TButton* Button5 = nullptr;  // TestQelReken
    platform::TStaticText* StaticText1 = nullptr;
    platform::TStaticText* StaticText2 = nullptr;
    platform::TStaticText* StaticText3 = nullptr;
    platform::TStaticText* StaticText4 = nullptr;
    platform::TStaticText* StaticText5 = nullptr;
    platform::TStaticText* StaticText6 = nullptr;  // TestQelReken
    platform::TStaticText* StaticText7 = nullptr;  // TestQelReken
    // The open-file dialog; no place on the window.
    platform::TOpenDialog DlgXml;

    // Handlers, wired by the layout table.
    void FormCreate(platform::TObject* Sender);    // Utest.cpp
    void Button1Click(platform::TObject* Sender);  // UtestSelect.cpp
    void Button2Click(platform::TObject* Sender);  // UtestRun.cpp

private:
    // The dialog's settings from the form resource (UtestSelect.cpp); called
    // while the window is built.
    void SetUpDlgXml();
    // The value label of this role in this variant; null where it has none.
    platform::TControl* LabelFor(harness::Role role) const;
    // The label that shows the input path in this variant.
    platform::TControl& InputLabel() const;

    // Chosen files; empty means none chosen.
    std::wstring InvoerPad;
    std::wstring Hist1Pad;  // TestQelReken
    std::wstring Hist2Pad;  // TestQelReken

    const harness::Identity& identity_;

    friend class TForm1Probe;
};

// The one main window.
extern TForm1* Form1;
// The engine: empty until FormCreate creates it; cleared at shutdown.
extern engine::AutoObject RekenDll;
