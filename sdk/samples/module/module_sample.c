/*
 * A script module in plain C11. A script reaches it as obj.module("module_sample"):
 *   sum(1, 2.5, ...)      the sum of its numeric arguments
 *   size{w = 4, h = 3}    the fields w and h of a table, multiplied
 *   range(n)              the array 1 .. n
 *   fail()                an error of the calling script, "%" and all
 */
#include "tarvok2_plugin.h"

static void sum(SCRIPT_MODULE_CALL* call)
{
    double total = 0;
    for (int i = 0; i < call->argument_count(); ++i)
        total += call->argument_double(i);
    call->return_double(total);
}

static void size(SCRIPT_MODULE_CALL* call)
{
    call->return_int(call->argument_field_int(0, "w") * call->argument_field_int(0, "h"));
}

static void range(SCRIPT_MODULE_CALL* call)
{
    int values[64];
    int n = call->argument_int(0);
    if (n < 0)
        n = 0;
    if (n > 64)
        n = 64;
    for (int i = 0; i < n; ++i)
        values[i] = i + 1;
    call->return_array_int(values, n);
}

static void fail(SCRIPT_MODULE_CALL* call) { call->set_error_text("module_sample failed at 100%"); }

static SCRIPT_MODULE_ENTRY functions[] = {
    {u"sum", sum}, {u"size", size}, {u"range", range}, {u"fail", fail}, {NULL, NULL},
};

static SCRIPT_MODULE_TABLE table = {u"module_sample 1.0", functions};

TV_EXPORT SCRIPT_MODULE_TABLE* GetScriptModuleTable(void) { return &table; }
