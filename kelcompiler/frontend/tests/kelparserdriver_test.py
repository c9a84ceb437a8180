"""The script that codes the parser's states refuses a generated parser it
does not know, and an action it could not run as Bison does.

    python3 kelparserdriver_test.py kelparserdriver.py kelparser.bison.cpp
"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT, BISON_OUTPUT = sys.argv[1], sys.argv[2]


class KelParserDriverTest(unittest.TestCase):
    def setUp(self):
        with open(BISON_OUTPUT, encoding="utf-8") as f:
            self.text = f.read()
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def run_on(self, text):
        source = os.path.join(self.folder.name, "kelparser.bison.cpp")
        target = os.path.join(self.folder.name, "kelparser.cpp")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, source, target], capture_output=True, text=True)
        written = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                written = f.read()
        return done.returncode, done.stderr, written

    def changed(self, old, new):
        self.assertIn(old, self.text)
        return self.text.replace(old, new, 1)

    def test_codes_every_state_of_the_generated_parser(self):
        status, errors, written = self.run_on(self.text)
        self.assertEqual(status, 0, errors)
        states = int(self.text.split("#define YYNSTATES")[1].split()[0])
        for state in range(states):
            self.assertTrue(f"\nyykelstate{state}:\n" in written, state)
        # The table-driven loop is gone; Bison's error recovery stays.
        for label in ("yybackup", "yydefault", "yyreduce"):
            self.assertFalse(f"\n{label}:\n" in written, label)
        self.assertTrue("\nyyerrlab1:\n" in written)
        self.assertFalse("@SELF@" in written)

    def refused(self, text, message):
        status, errors, written = self.run_on(text)
        self.assertNotEqual(status, 0)
        self.assertIn(message, errors)
        self.assertIsNone(written)  # nothing that looks finished

    def test_refuses_a_loop_it_does_not_know(self):
        self.refused(self.changed("  if (yystate == YYFINAL)\n    YYACCEPT;\n", "  if (yystate == YYFINAL)\n    goto yyacceptlab;\n"),
                     "the accepting state's test")
        self.refused(self.changed("  yyval = yyvsp[1-yylen];\n", "  yyval = yyvsp[0];\n"), "the default value")
        self.refused(self.changed("\nyyerrlab:\n", "\nyyerrorlabel:\n"), "the labels yynewstate and yyerrlab")

    def test_refuses_unknown_tables(self):
        self.refused(self.changed("#define yytable_value_is_error(Yyn) \\\n  0\n",
                                  "#define yytable_value_is_error(Yyn) \\\n  ((Yyn) < -100)\n"),
                     "a known yytable_value_is_error")
        self.refused(self.changed("static const yytype_int8 yyr2[] =", "static const yytype_int8 yyr2x[] ="),
                     "the table yyr2")

    def test_refuses_an_action_that_steers_the_parse(self):
        marker = "    break;\n\n  case 3:"
        self.refused(self.changed(marker, "    { if (0) YYERROR; }\n" + marker), "the action of rule 2")
        self.refused(self.changed(marker, "    { yyerrstatus = 0; }\n" + marker), "the action of rule 2")
        # The coded states keep the lookahead's translation from one state to
        # the next: an action must not change the lookahead.
        self.refused(self.changed(marker, "    { yychar = TOKEN_YYEMPTY; }\n" + marker), "the action of rule 2")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
