// The windows the main window holds hidden until they are asked for: the two
// information windows and the enlarged view. They are made inside the main
// window just after its first frame, which making them would otherwise
// delay, and destroyed before it, in the reverse order of their making.
#pragma once

#include <memory>

class TForm1;
class TForm2;
class TForm3;
class TForm4;

class HiddenWindows
{
public:
    // `main` outlives this.
    explicit HiddenWindows(TForm1 &main);
    ~HiddenWindows();
    HiddenWindows(const HiddenWindows &) = delete;
    HiddenWindows &operator=(const HiddenWindows &) = delete;

private:
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
};
