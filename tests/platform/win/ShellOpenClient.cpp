// A second start of the program: hands its path to the first instance
// listening under the given name and exits 0 when it was taken.

#include "platform/mfc/CStringQt.h"
#include "platform/win/CWinApp.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const CString server = FromQString(QString::fromLocal8Bit(argv[1]));
    const CString path = FromQString(QString::fromLocal8Bit(argv[2]));
    return AfxHandOverToRunningInstance(server, u"[open(\"" + path + u"\")]") ? 0 : 1;
}
