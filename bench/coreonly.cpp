// The least a Qt program does to answer --version: start Qt Core and print a line.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("coreonly 1.0\n");
    return 0;
}
