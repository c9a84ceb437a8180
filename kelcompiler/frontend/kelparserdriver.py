#!/usr/bin/env python3
"""Codes the parser Bison generated as one block of code per state.

    python3 kelparserdriver.py kelparser.bison.cpp kelparser.cpp

Bison's parser is a loop over its tables: every step looks up what the state
on top of the stack does (yypact, yycheck, yytable, yydefact), and every
reduction looks up its length and left side and the state it goes to
(yyr1, yyr2, yypgoto, yydefgoto), works out the phrase's place for any
length, and finds the action in a switch over all rules. Half of a compile's
instructions were that loop. This script reads the same tables out of the
generated file and writes the loop out as code: each state a block that
shifts, reduces or fails by a switch over the lookahead (and reads no
lookahead where the state reduces by default, as Bison's tables say), each
rule a block with its length, its place and its action known, followed by
the goto of its left side as a switch over the state below. Rules of one
symbol without an action only change the state: the symbol's value and
place stay on the stacks as they are; the other rules write theirs in place,
and work out the place beforehand only where the action reads it. Each
state's block comes in the forms the parse can reach it in: with no lookahead
read yet (after a shift: the scanner is called without a test) and with the
lookahead read and translated (after a reduction the lookahead chose: no
test, no translation). A reduction that grows nothing puts its new state in
the slot of the phrase's first symbol without testing the stacks' room; its
goto passes at once through states that only reduce by a rule of one symbol,
and jumps through a table of label addresses where it has more than two
targets (as do states with many ways to go on the lookahead). The coded
states test the stacks' room against a limit of their own, which sends every
push through Bison's yysetstate while the parser recovers from an error, so
that a shift need not count down the tokens after an error itself. A shift
takes the token's place from where the grammar's YYKEL_TOKEN_PLACE says the
scanner keeps it; yylloc is brought up to date where Bison's code reads it.

The automaton is Bison's: the same states, the same default reductions,
each lookahead read at the same moment, every action (copied from Bison's
action switch) run in the same order. Error recovery, the growth of the
stacks and the clean-up are Bison's own code, kept as it generated them; the
coded states hand over to it and it hands back through the state on top of
the stack. Any part of the generated file that is not as expected stops the
build: a newer Bison is used only after a look at what it generates.
"""

import re
import sys


# A state with more ways to go on the lookahead than this jumps through a
# table of every token (fewer instructions than the compiler's switch there,
# more below it: measured).
YYKEL_TABLE_FROM = 5


def fail(what):
    sys.exit(f"kelparserdriver.py: {sys.argv[1]} does not have {what}; the parser generator's output has changed")


def table(text, name):
    found = re.search(r"static const yytype_u?int(?:8|16|32) " + name + r"\[\] =\s*\{([-0-9,\s]*)\};", text)
    if not found:
        fail(f"the table {name}")
    return [int(v) for v in found.group(1).replace(",", " ").split()]


def define(text, name):
    found = re.search(r"#define " + name + r"\s+\(?(-?[0-9]+)\)?\n", text)
    if not found:
        fail(f"the definition of {name}")
    return int(found.group(1))


def expect(text, snippet, what):
    if snippet not in text:
        fail(what)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: kelparserdriver.py BISON_OUTPUT.cpp PARSER.cpp")
    source_name, target_name = sys.argv[1], sys.argv[2]
    with open(source_name, encoding="utf-8") as f:
        text = f.read()

    final = define(text, "YYFINAL")
    last = define(text, "YYLAST")
    ntokens = define(text, "YYNTOKENS")
    nstates = define(text, "YYNSTATES")
    nrules = define(text, "YYNRULES")
    pact_ninf = define(text, "YYPACT_NINF")
    table_ninf = define(text, "YYTABLE_NINF")
    # Whether a table entry of YYTABLE_NINF means an error rather than a
    # reduction: the two forms Bison writes.
    found = re.search(r"#define yytable_value_is_error\(Yyn\) \\\n  (.*)\n", text)
    if not found or found.group(1) not in ("0", "((Yyn) == YYTABLE_NINF)"):
        fail("a known yytable_value_is_error")
    table_error_value = table_ninf if found.group(1) != "0" else None
    expect(text, "#define yypact_value_is_default(Yyn) \\\n  ((Yyn) == YYPACT_NINF)\n", "yypact_value_is_default")
    expect(text, "  YYSYMBOL_YYerror = 1,", "the error symbol 1")


    pact = table(text, "yypact")
    translate = table(text, "yytranslate")
    expect(text, "#define YYTRANSLATE(YYX)                                \\\n  (0 <= (YYX) && (YYX) <= YYMAXUTOK                     \\\n"
           "   ? YY_CAST (yysymbol_kind_t, yytranslate[YYX])        \\\n   : YYSYMBOL_YYUNDEF)\n", "YYTRANSLATE")
    # The grammar's own tokens, numbered from 258 on: their codes and symbol
    # numbers run side by side, so that a code of that range translates by a
    # subtraction, where the table needs the bounds tested first.
    first_code = 258
    if len(translate) <= first_code or translate[first_code] <= 2:
        fail("tokens of its own from 258 on")
    last_code = first_code
    while last_code + 1 < len(translate) and translate[last_code + 1] == translate[first_code] + last_code + 1 - first_code:
        last_code += 1
    code_offset = first_code - translate[first_code]
    defact = table(text, "yydefact")
    pgoto = table(text, "yypgoto")
    defgoto = table(text, "yydefgoto")
    yytable = table(text, "yytable")
    check = table(text, "yycheck")
    r1 = table(text, "yyr1")
    r2 = table(text, "yyr2")
    if not (len(pact) == len(defact) == nstates and len(yytable) == len(check) == last + 1
            and len(r1) == len(r2) == nrules + 1 and len(pgoto) == len(defgoto)):
        fail("tables of the sizes its definitions give")

    # The parse function and the part of it that is coded here: from the
    # state push to the error label, exclusive.
    begin = text.find("\nyynewstate:\n")
    end = text.find("\nyyerrlab:\n")
    if begin < 0 or end < begin:
        fail("the labels yynewstate and yyerrlab in this order")
    begin = text.rfind("\n/*-", 0, begin) + 1
    end = text.rfind("\n/*-", 0, end) + 1
    loop = text[begin:end]
    for snippet, what in [
        ("  yyssp++;\n", "the push of a state"),
        ("yysetstate:\n", "the label yysetstate"),
        ("  if (yystate == YYFINAL)\n    YYACCEPT;\n", "the accepting state's test"),
        ("  yyn = yypact[yystate];\n  if (yypact_value_is_default (yyn))\n    goto yydefault;\n", "the default test"),
        ("  if (yychar == TOKEN_YYEMPTY)\n    {\n      YYDPRINTF ((stderr, \"Reading a token\\n\"));\n"
         "      yychar = yylex (&yylval, &yylloc, Context);\n    }\n", "the read of a lookahead"),
        ("  if (yychar <= TOKEN_YYEOF)\n    {\n      yychar = TOKEN_YYEOF;\n      yytoken = YYSYMBOL_YYEOF;\n",
         "the end of the input"),
        ("  else if (yychar == TOKEN_YYerror)\n    {\n", "the scanner's error token"),
        ("      yychar = TOKEN_YYUNDEF;\n      yytoken = YYSYMBOL_YYerror;\n      yyerror_range[1] = yylloc;\n"
         "      goto yyerrlab1;\n", "the recovery from the scanner's error token"),
        ("      yytoken = YYTRANSLATE (yychar);\n", "the translation of a token"),
        ("  yyn += yytoken;\n  if (yyn < 0 || YYLAST < yyn || yycheck[yyn] != yytoken)\n    goto yydefault;\n"
         "  yyn = yytable[yyn];\n  if (yyn <= 0)\n    {\n      if (yytable_value_is_error (yyn))\n"
         "        goto yyerrlab;\n      yyn = -yyn;\n      goto yyreduce;\n    }\n", "the action lookup"),
        ("  if (yyerrstatus)\n    yyerrstatus--;\n", "the count of tokens shifted after an error"),
        ("  yystate = yyn;\n  YY_IGNORE_MAYBE_UNINITIALIZED_BEGIN\n  *++yyvsp = yylval;\n"
         "  YY_IGNORE_MAYBE_UNINITIALIZED_END\n  *++yylsp = yylloc;\n\n  /* Discard the shifted token.  */\n"
         "  yychar = TOKEN_YYEMPTY;\n  goto yynewstate;\n", "the shift"),
        ("  yyn = yydefact[yystate];\n  if (yyn == 0)\n    goto yyerrlab;\n  goto yyreduce;\n", "the default action"),
        ("  yylen = yyr2[yyn];\n", "the rule's length"),
        ("  yyval = yyvsp[1-yylen];\n", "the default value"),
        ("  YYLLOC_DEFAULT (yyloc, (yylsp - yylen), yylen);\n  yyerror_range[1] = yyloc;\n", "the default place"),
        ("  YYPOPSTACK (yylen);\n  yylen = 0;\n\n  *++yyvsp = yyval;\n  *++yylsp = yyloc;\n", "the pop and push"),
        ("    const int yylhs = yyr1[yyn] - YYNTOKENS;\n    const int yyi = yypgoto[yylhs] + *yyssp;\n"
         "    yystate = (0 <= yyi && yyi <= YYLAST && yycheck[yyi] == *yyssp\n"
         "               ? yytable[yyi]\n               : yydefgoto[yylhs]);\n", "the goto"),
    ]:
        expect(loop, snippet, what)
    grow_begin = loop.find("  if (yyss + yystacksize - 1 <= yyssp)\n")
    grow_end_mark = "#endif /* !defined yyoverflow && !defined YYSTACK_RELOCATE */\n"
    grow_end = loop.find(grow_end_mark)
    if grow_begin < 0 or grow_end < grow_begin:
        fail("the growth of the stacks")
    grow = loop[grow_begin:grow_end + len(grow_end_mark)]

    # The actions: the cases of Bison's action switch.
    switch_begin = loop.find("  YY_REDUCE_PRINT (yyn);\n  switch (yyn)\n    {\n")
    switch_end = loop.find("\n      default: break;\n    }\n")
    if switch_begin < 0 or switch_end < switch_begin:
        fail("the action switch")
    switch = loop[switch_begin:switch_end + 1]
    actions = {}
    for found in re.finditer(r"\n  case ([0-9]+): (/\*.*?\*/)\n(.*?)\n    break;\n", switch, re.S):
        rule, body = int(found.group(1)), found.group(3)
        # The action runs where Bison ran it, with the same stacks and
        # values; it must not steer the parse by Bison's own variables or
        # macros, which this loop does not keep as Bison's does.
        if re.search(r"\b(YYERROR|YYACCEPT|YYABORT|YYBACKUP|YYNOMEM|yyn|yylen|yystate|yytoken|yychar|yyssp|yyerrstatus)\b",
                     re.sub(r"#line .*", "", body)):
            sys.exit(f"kelparserdriver.py: the action of rule {rule} uses a part of the parser that the coded "
                     "states do not keep as Bison does")
        # Bison's own line marks point into its file: dropped, the
        # action's own (into the grammar) stay.
        body = "\n".join(line for line in body.split("\n") if not (line.startswith("#line ") and
                                                                    source_name_in(line, source_name)))
        actions[rule] = (found.group(2), body)
    if len(re.findall(r"\n  case [0-9]+:", switch)) != len(actions):
        fail("an action switch of the expected form")

    # What each state does with each lookahead: ("shift", state),
    # ("reduce", rule) or ("error",); and what it does by default.
    def decode(value):
        if value > 0:
            return ("shift", value)
        if table_error_value is not None and value == table_error_value:
            return ("error",)
        if value == 0:
            fail("a table entry of 0 for a lookahead")
        return ("reduce", -value)

    def default_of(state):
        return ("reduce", defact[state]) if defact[state] else ("error",)

    states = []
    for state in range(nstates):
        if pact[state] == pact_ninf:
            states.append((None, default_of(state)))
            continue
        by_token = {}
        for token in range(ntokens):
            index = pact[state] + token
            if 0 <= index <= last and check[index] == token:
                by_token[token] = decode(yytable[index])
        states.append((by_token, default_of(state)))

    # The goto of each left side: the state below to the new state.
    def goto_of(lhs):
        nonterminal = lhs - ntokens
        explicit = {}
        for below in range(nstates):
            index = pgoto[nonterminal] + below
            if 0 <= index <= last and check[index] == below:
                explicit[below] = yytable[index]
        return explicit, defgoto[nonterminal]

    # The rules of one symbol without an action.
    unit = {rule for rule in range(1, nrules + 1) if r2[rule] == 1 and rule not in actions}

    # Where the lookahead stands when a state's block begins: "E" none has
    # been read (after a shift, or after reductions by default since one),
    # "P" it has been read and translated into yytoken (after a reduction
    # the lookahead chose). Each state has a block for each of the two that
    # can reach it, and a third (yykelstateN, the one Bison's own code and
    # the growth of the stacks enter) that finds out at run time. A state
    # that reduces by default reads nothing: the reduction goes on in the
    # mode it came with. The same tokens are read at the same moments as in
    # Bison's loop; what goes is the test whether one is there, and its
    # translation once more after every reduction. In "E" yychar still holds
    # the token shifted last: the next read overwrites it, and every way from
    # "E" into Bison's code (an error, the way through yysetstate, the end)
    # marks it empty first, as the shift did in Bison's loop.
    def reads(state):
        return state != final and states[state][0] is not None

    # The goto of each left side: the states below that go elsewhere than
    # by default, and the default.
    gotos = {}
    for rule in range(1, nrules + 1):
        if r1[rule] not in gotos:
            gotos[r1[rule]] = goto_of(r1[rule])

    # The state a rule's reduction leads to, for each state below. A state
    # that only reduces by default by a rule of one symbol without an
    # action is gone through at once: that reduction reads nothing, changes
    # neither value nor place, and leaves the same state below, so its goto
    # is taken straight away.
    def goto_from(lhs, below):
        explicit, default_state = gotos[lhs]
        return explicit.get(below, default_state)

    final_gotos = {}

    def final_goto(lhs):
        if lhs not in final_gotos:
            targets = {}
            for below in range(nstates):
                target = goto_from(lhs, below)
                for _ in range(nstates):
                    by_token, default = states[target]
                    if target == final or by_token is not None or default[0] != "reduce" or default[1] not in unit:
                        break
                    target = goto_from(r1[default[1]], below)
                else:
                    fail("an automaton without cycles of rules of one symbol")
                targets[below] = target
            final_gotos[lhs] = targets
        return final_gotos[lhs]

    def goto_targets(rule):
        return set(final_goto(r1[rule]).values())

    # Which blocks are reached, from every state's run-time entry on.
    state_modes = {state: set() for state in range(nstates)}
    rule_modes = {rule: set() for rule in range(1, nrules + 1)}
    shifted = set()
    work = []

    def reach_state(state, mode):
        if mode not in state_modes[state]:
            state_modes[state].add(mode)
            work.append(("state", state, mode))

    def reach_rule(rule, mode):
        if mode not in rule_modes[rule]:
            rule_modes[rule].add(mode)
            work.append(("rule", rule, mode))

    def reach_action(action, mode):
        if action[0] == "shift":
            shifted.add(action[1])
            reach_state(action[1], "E")
        elif action[0] == "reduce":
            reach_rule(action[1], mode)

    for state in range(nstates):
        if reads(state):
            reach_state(state, "P")
        elif state != final:
            reach_state(state, "E")
            reach_state(state, "P")
    while work:
        kind, number, mode = work.pop()
        if kind == "state":
            if number == final:
                continue
            by_token, default = states[number]
            if by_token is None:
                reach_action(default, mode)
            else:
                if mode == "E":
                    reach_state(number, "P")
                for action in list(by_token.values()) + [default]:
                    reach_action(action, "P")
        else:
            for target in goto_targets(number):
                reach_state(target, mode)

    pushed = set()   # (state, mode): pushed with the test of the stacks' room
    entered = set()  # (state, mode): pushed without (the stacks shrank first)
    out = []
    emit = out.append

    def act(action, state, mode):
        if action[0] == "shift":
            return f"goto yykelshift{action[1]};"
        if action[0] == "reduce":
            return f"goto yykelreduce{action[1]}{mode};"
        if mode == "E":
            return f"{{ yystate = {state}; yychar = TOKEN_YYEMPTY; yylloc = YYKEL_TOKEN_PLACE; goto yyerrlab; }}"
        return f"{{ yystate = {state}; yylloc = YYKEL_TOKEN_PLACE; goto yyerrlab; }}"

    def goto_after(rule, mode):
        """The goto of a reduced rule: its left side's new state after the
        state below, pushed (tested for room only where the rule is empty:
        else the stacks just shrank, and the new state takes the slot of the
        phrase's first symbol)."""
        length = r2[rule]
        # After an empty rule the state below is the top, where the new
        # state is pushed; after a longer one the top is the slot the new
        # state takes, above the state below.
        state_below = "*yyssp" if length == 0 else "yyssp[-1]"

        def to(state):
            if length == 0:
                pushed.add((state, mode))
                return f"goto yykelpush{state}{mode};"
            entered.add((state, mode))
            return f"goto yykelenter{state}{mode};"

        by_target = {}
        for below, target in final_goto(r1[rule]).items():
            by_target.setdefault(target, []).append(below)
        if len(by_target) == 1:
            return [f"  {to(next(iter(by_target)))}"]
        if len(by_target) > 2:
            # A jump through a table of every state below (as the scanner's
            # states jump): fewer steps than a chain of comparisons or a
            # switch's table with its bounds.
            targets = final_goto(r1[rule])
            lines = ["  {", "    static const void *const yykelgoto[] = {"]
            for start in range(0, nstates, 4):
                labels = ", ".join("&&" + to(targets[below])[len("goto "):-1] for below in range(start, min(nstates, start + 4)))
                lines.append(f"      {labels},")
            lines.append("    };")
            lines.append(f"    goto *yykelgoto[{state_below}];")
            lines.append("  }")
            return lines
        # Two targets: the one most states below lead to is the default.
        most = max(by_target, key=lambda target: (len(by_target[target]), -target))
        lines = [f"  switch ({state_below})", "    {"]
        for target, belows in sorted(by_target.items()):
            if target != most:
                labels = " ".join(f"case {below}:" for below in belows)
                lines.append(f"    {labels} {to(target)}")
        lines.append(f"    default: {to(most)}")
        lines.append("    }")
        return lines

    state_code = []
    errors = set()
    for state in range(nstates):
        by_token, default = states[state]
        lines = []
        if state == final:
            if "E" in state_modes[state]:
                lines.append(f"yykelstateE{state}:")
                lines.append("  yychar = TOKEN_YYEMPTY;")
            lines.append(f"yykelstate{state}:")
            if "P" in state_modes[state]:
                lines.append(f"yykelstateP{state}:")
            lines.append("  YYACCEPT;")
        elif by_token is None:
            lines.append(f"yykelstate{state}:")
            lines.append("  if (yychar == TOKEN_YYEMPTY)")
            lines.append(f"    goto yykelstateE{state};")
            lines.append("  yytoken = YYTRANSLATE (yychar);")
            lines.append(f"  goto yykelstateP{state};")
            for mode in ("P", "E"):
                lines.append(f"yykelstate{mode}{state}:")
                lines.append(f"  {act(default, state, mode)}")
        else:
            lines.append(f"yykelstate{state}:")
            lines.append(f"  YYKEL_READ_LOOKAHEAD ({state});")
            lines.append(f"  goto yykelstateP{state};")
            if "E" in state_modes[state]:
                lines.append(f"yykelstateE{state}:")
                lines.append(f"  YYKEL_SCAN_LOOKAHEAD ({state});")
            lines.append(f"yykelstateP{state}:")
            groups = {}
            for token, action in sorted(by_token.items()):
                groups.setdefault(action, []).append(token)
            if len(groups) + (default not in groups) > YYKEL_TABLE_FROM:
                # Many ways to go: a jump through a table of every token.
                def label(action):
                    if action[0] == "error":
                        errors.add(state)
                        return f"&&yykelerror{state}"
                    return "&&" + act(action, state, "P")[len("goto "):-1]
                lines.append("  {")
                lines.append("    static const void *const yykelaction[] = {")
                for start in range(0, ntokens, 4):
                    labels = ", ".join(label(by_token.get(token, default)) for token in range(start, min(ntokens, start + 4)))
                    lines.append(f"      {labels},")
                lines.append("    };")
                lines.append("    goto *yykelaction[yytoken];")
                lines.append("  }")
            else:
                explicit_tokens = [token for token, action in by_token.items() if action != default]
                if default[0] == "reduce" and len(explicit_tokens) >= 2 and ntokens <= 64:
                    # The reduction by default, the commonest way, found by
                    # one test of a mask of the other tokens.
                    mask = sum(1 << token for token in explicit_tokens)
                    lines.append(f"  if (!((UINT64_C ({mask:#x}) >> yytoken) & 1))")
                    lines.append(f"    {act(default, state, 'P')}")
                lines.append("  switch (yytoken)")
                lines.append("    {")
                for action, tokens in groups.items():
                    labels = " ".join(f"case {token}:" for token in tokens)
                    lines.append(f"    {labels} {act(action, state, 'P')}")
                lines.append(f"    default: {act(default, state, 'P')}")
                lines.append("    }")
        if state in errors:
            lines.append(f"yykelerror{state}:")
            lines.append(f"  yystate = {state};")
            lines.append("  yylloc = YYKEL_TOKEN_PLACE;")
            lines.append("  goto yyerrlab;")
        state_code.append(lines)

    reduce_code = []
    for rule in range(1, nrules + 1):
        length = r2[rule]
        for mode in sorted(rule_modes[rule]):
            lines = [f"yykelreduce{rule}{mode}:"]
            if rule in unit:
                lines.append("  /* One symbol without an action: its value and place stay,")
                lines.append("     its state is replaced.  */")
            else:
                comment, body = actions.get(rule, ("", ""))
                if comment:
                    lines.append(f"  {comment}")
                # The value and the place are worked out where the action
                # reads them, else written in place: a phrase's slot on the
                # stacks is its first symbol's, or the one above the top for
                # an empty phrase. The grammar's rule for the place is applied
                # to the slot itself, with the length known.
                plain = re.sub(r"#line .*", "", body)
                uses_value = re.search(r"\byyval\b", plain) is not None
                uses_place = re.search(r"\byyloc\b", plain) is not None
                if uses_value:
                    lines.append(f"  yyval = yyvsp[{1 - length}];")
                if uses_place:
                    lines.append(f"  YYLLOC_DEFAULT (yyloc, (yylsp - {length}), {length});")
                if body:
                    lines.append("  do")
                    lines.append(body)
                    lines.append("#line @SELF@")
                    lines.append("  while (0);")
                if uses_value:
                    lines.append(f"  yyvsp[{1 - length}] = yyval;")
                if uses_place:
                    lines.append(f"  yylsp[{1 - length}] = yyloc;")
                else:
                    lines.append(f"  YYLLOC_DEFAULT (yylsp[{1 - length}], (yylsp - {length}), {length});")
                if length == 0:
                    lines.append("  yyvsp += 1;")
                    lines.append("  yylsp += 1;")
                elif length > 1:
                    lines.append(f"  yyssp -= {length - 1};")
                    lines.append(f"  yyvsp -= {length - 1};")
                    lines.append(f"  yylsp -= {length - 1};")
            lines.extend(goto_after(rule, mode))
            reduce_code.append(lines)

    emit("/* The states and rules coded by kelparserdriver.py from the tables above.  */")
    emit("#line @SELF@")
    emit("/* The lookahead's place is where the grammar says the scanner keeps it:")
    emit("   a shift takes it from there, and yylloc is brought up to date only where")
    emit("   Bison's own code reads it (errors, the stacks' growth).  */")
    emit("#ifndef YYKEL_TOKEN_PLACE")
    emit("# error \"the grammar defines no YYKEL_TOKEN_PLACE\"")
    emit("#endif")
    # Both read the lookahead the same way: after a shift always, elsewhere
    # only when none is waiting.
    for name, scan in (("YYKEL_SCAN_LOOKAHEAD", ["      yychar = yylex (&yylval, &yylloc, Context); \\"]),
                       ("YYKEL_READ_LOOKAHEAD", ["      if (yychar == TOKEN_YYEMPTY) \\",
                                                 "        yychar = yylex (&yylval, &yylloc, Context); \\"])):
        emit(f"#define {name}(State) \\")
        emit("  do \\")
        emit("    { \\")
        for line in scan:
            emit(line)
        emit(f"      if (YY_CAST (unsigned, yychar - {first_code}) <= {last_code - first_code}u) \\")
        emit(f"        yytoken = YY_CAST (yysymbol_kind_t, yychar - {code_offset}); \\")
        emit("      else if (yychar <= TOKEN_YYEOF) \\")
        emit("        { \\")
        emit("          yychar = TOKEN_YYEOF; \\")
        emit("          yytoken = YYSYMBOL_YYEOF; \\")
        emit("        } \\")
        emit("      else if (yychar == TOKEN_YYerror) \\")
        emit("        { \\")
        emit("          yychar = TOKEN_YYUNDEF; \\")
        emit("          yytoken = YYSYMBOL_YYerror; \\")
        emit("          yylloc = YYKEL_TOKEN_PLACE; \\")
        emit("          yyerror_range[1] = yylloc; \\")
        emit("          yystate = (State); \\")
        emit("          goto yyerrlab1; \\")
        emit("        } \\")
        emit("      else \\")
        emit("        yytoken = YYTRANSLATE (yychar); \\")
        emit("    } \\")
        emit("  while (0)")
    emit("")
    emit("/* The coded states test the room on the stacks against a limit of their")
    emit("   own. While the parser recovers from an error it stands at the stacks'")
    emit("   bottom: then every push takes the way through yysetstate, and a shift")
    emit("   counts down the tokens to shift before errors are reported again.  */")
    emit("  yy_state_t *yykellimit;")
    emit("")
    emit("/* A state in yystate: pushed, then its block (after errors and at the start).  */")
    emit("yynewstate:")
    emit("  yyssp++;")
    emit("yysetstate:")
    emit("  *yyssp = YY_CAST (yy_state_t, yystate);")
    emit("  if (yyss + yystacksize - 1 <= yyssp)")
    emit("    goto yykelgrow;")
    emit("yykeldispatch:")
    emit("  yykellimit = yyerrstatus ? yyss : yyss + yystacksize - 1;")
    emit("  switch (yystate)")
    emit("    {")
    for state in range(nstates):
        emit(f"    case {state}: goto yykelstate{state};")
    emit("    default: YY_ASSERT (0); YYABORT;")
    emit("    }")
    emit("")
    emit("/* The stacks are full: Bison's growth, then the state's block.  */")
    emit("yykelgrow:")
    emit("  yylloc = YYKEL_TOKEN_PLACE;")
    emit(grow.rstrip("\n"))
    emit("#line @SELF@")
    emit("  goto yykeldispatch;")
    emit("")
    emit("/* Shifts: the lookahead onto the stacks, then the new state, with none read.  */")
    for state in sorted(shifted):
        emit(f"yykelshift{state}:")
        emit("  *++yyvsp = yylval;")
        emit("  *++yylsp = YYKEL_TOKEN_PLACE;")
        by_token, default = states[state]
        if state != final and by_token is None and default[0] == "reduce" and r2[default[1]] >= 1:
            # The state reduces at once, by a rule that pops it: nothing
            # reads it on the stack (yysetstate writes it there if the
            # parse goes that way).
            emit("  ++yyssp;")
        else:
            emit("  *++yyssp = " + str(state) + ";")
        emit("  if (yykellimit <= yyssp)")
        emit("    {")
        emit(f"      yystate = {state};")
        emit("      goto yykelshifted;")
        emit("    }")
        emit(f"  goto yykelstateE{state};")
    emit("yykelshifted:")
    emit("  yychar = TOKEN_YYEMPTY;")
    emit("  if (yyerrstatus)")
    emit("    yyerrstatus--;")
    emit("  goto yysetstate;")
    emit("")
    emit("/* The rules: the action, the pop and push, the goto.  */")
    for lines in reduce_code:
        out.extend(lines)
        emit("")
    emit("/* The states: each pushed, then its action on the lookahead.  */")
    for state in range(nstates):
        for mode in ("E", "P"):
            if (state, mode) in pushed:
                emit(f"yykelpush{state}{mode}:")
                emit("  *++yyssp = " + str(state) + ";")
                emit("  if (yykellimit <= yyssp)")
                emit("    {")
                emit(f"      yystate = {state};")
                if mode == "E":
                    emit("      yychar = TOKEN_YYEMPTY;")
                emit("      goto yysetstate;")
                emit("    }")
                emit(f"  goto yykelstate{mode}{state};")
            if (state, mode) in entered:
                emit(f"yykelenter{state}{mode}:")
                emit("  *yyssp = " + str(state) + ";")
                emit(f"  goto yykelstate{mode}{state};")
        out.extend(state_code[state])
        emit("")
    generated = "\n".join(out) + "\n"
    result = text[:begin] + generated + text[end:]
    # The line marks of the coded part point into the written file itself.
    lines = result.split("\n")
    for number, line in enumerate(lines):
        if line == "#line @SELF@":
            lines[number] = f'#line {number + 2} "{target_name}"'
    result = "\n".join(lines)

    # Written under another name and then renamed: a build stopped halfway
    # leaves no parser that looks finished.
    with open(target_name + ".tmp", "w", encoding="utf-8") as f:
        f.write(result)
    import os
    os.replace(target_name + ".tmp", target_name)


def source_name_in(line, source_name):
    import os
    found = re.match(r'#line [0-9]+ "(.*)"', line)
    return bool(found) and os.path.basename(found.group(1)) == os.path.basename(source_name)


if __name__ == "__main__":
    main()
