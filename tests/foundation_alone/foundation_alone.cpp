// Linked with every member of the foundation library and nothing of the
// program: the link fails if any member needs a symbol of the program.
int main(void)
{
   return 0;
}
