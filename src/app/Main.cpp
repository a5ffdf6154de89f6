/*
 * Hands the command line to App::runApplication and returns its result as exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return App::runApplication(argc, argv);
}
