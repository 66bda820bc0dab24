/*
 * Hands control to OwlMain and returns its result as exit code.
 */
#include "app/txla_app.h"

int main(int argc, char** argv)
{
    return OwlMain(argc, argv);
}
