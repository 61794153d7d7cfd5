// Gleanwell: the extraction tool (its prompts: PromptLoop.h).
#include "tools/common/LineIO.h"
#include "tools/gleanwell/PromptLoop.h"

int main(int argc, char**) {
  if (argc > 1) {
    toolio::WriteLine("usage: Gleanwell (answers its numbered prompts on standard input; see the prompts #,0 to #,4)",
                      2);
    return 2;
  }
  return gleanwell::RunPromptLoop(0, 1);
}
