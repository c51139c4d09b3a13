#include "models/NoteStore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrop"));
    NoteStore::shared();
    return QApplication::exec();
}
