// Run from a copy of the program folder: prints the platform and the style a
// widget program started there gets, from nothing but that folder.
#include <QApplication>
#include <QStyle>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::printf("%s %s\n", qPrintable(QGuiApplication::platformName()), qPrintable(application.style()->name()));
    return 0;
}
