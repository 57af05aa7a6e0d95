/*
 * Gives TForm1 empty bodies for SetUpDlgXml and the Button1 click.
 */
#include "harness/Utest.h"

void TForm1::SetUpDlgXml() {}

void TForm1::Button1Click(platform::TObject* /*Sender*/) {}
