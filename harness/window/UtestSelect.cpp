// Choosing the XML files of a run: the input file and, where the program has
// them, the two history files.
#include "harness/window/Utest.h"

#include "platform/window/ErrorBox.h"
#include "platform/base/Exception.h"

void TForm1::SetUpDlgXml() {
    DlgXml.Filter = L"xml-bestand|*.xml";
    DlgXml.FilterIndex = 1;
    DlgXml.DefaultExt = L".xml";
    DlgXml.Title.clear();
    DlgXml.InitialDir.clear();
    DlgXml.Options = platform::ofHideReadOnly | platform::ofEnableSizing;
}

void TForm1::Button1Click(platform::TObject* Sender) {
    // A click let through by an engine's own message loop must not change the
    // files of the run under way.
    if (IsBusy()) return;
    // A cancelled or failed pick changes nothing and reports nothing.
    if (!DlgXml.Execute(Handle())) return;

    try {
        // The programs with histories read the target from the button's Tag;
        // the others have only the input.
        int target = 0;
        if (identity_.hasHistories) {
            auto* button = dynamic_cast<platform::TButton*>(Sender);
            if (button == nullptr) throw platform::EInvalidCast();
            target = button->Tag();
        }
        // The path stays UTF-16 from the dialog to the label, so names in any
        // script survive.
        switch (target) {
            case 0: {
                InvoerPad = DlgXml.FileName;
                InputLabel().SetCaption(InvoerPad);
                // A new input file: the results shown belong to the previous one.
                LblUitvoer->SetCaption(L"");
                LblFoutcode->SetCaption(L"");
                LblReken->SetCaption(L"");
                break;
            }
            case 1:
                Hist1Pad = DlgXml.FileName;
                LblHist1->SetCaption(Hist1Pad);
                break;
            case 2:
                Hist2Pad = DlgXml.FileName;
                LblHist2->SetCaption(Hist2Pad);
                break;
            default: break;
        }
    } catch (const platform::Exception& e) {
        platform::ShowErrorBox(e.Message());
    }
}
