#include "ui/forms/HiddenWindows.h"

#include "ui/forms/Unit1.h"
#include "ui/forms/Unit2.h"
#include "ui/forms/Unit3.h"
#include "ui/forms/Unit4.h"

HiddenWindows::HiddenWindows(TForm1 &main)
{
    main.afterFirstFrame([this, &main] {
        m_form2 = std::make_unique<TForm2>(&main);
        m_form3 = std::make_unique<TForm3>(&main);
        m_form4 = std::make_unique<TForm4>(&main);
    });
}

// The members go in the reverse order of their declaration: the enlarged
// view first.
HiddenWindows::~HiddenWindows() = default;
