// Linked with every member of the run's and the configuration's libraries
// and only the foundation and the messages beside them: the link fails if
// any member needs a symbol of another part of the program.
int main(void)
{
   return 0;
}
