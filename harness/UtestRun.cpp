#include "harness/Utest.h"

void TForm1::Button2Click(platform::TObject* /*Sender*/) {}
