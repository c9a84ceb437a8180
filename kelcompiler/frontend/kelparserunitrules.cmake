# Gives the parser Bison generated a short way through the rules of one
# symbol that have no action (expression : equal_expression, and the like).
#
#     cmake -DKEL_IN=kelparser.bison.cpp -DKEL_OUT=kelparser.cpp -P kelparserunitrules.cmake
#
# Half of all reductions of a typical script are such rules: each level of
# the expression grammar hands its operand on to the next. Bison reduces them
# like any rule: it copies the symbol's value and place off the stacks, runs
# the action switch to its default, pops one symbol and pushes the copies
# back. Their value and place stay what they are; only the state on top of
# the stack changes, to the one Bison's goto tables give for the rule's left
# side. That is all the short way does; where the new state reduces by
# default (without a lookahead) by another such rule, that one follows at
# once, as the parser would do next. The parser takes the same steps at
# the same moments (the same reductions in the same order, reading each
# lookahead when it did before), so every action and every diagnostic is the
# same: only the copying is left out.
#
# Which rules have an action is read from the generated action switch, their
# lengths from its yyr2 table. Any part of the generated text that is not as
# expected stops the build: a newer Bison is then used unchanged only after a
# look at what it generates.

if(NOT DEFINED KEL_IN OR NOT DEFINED KEL_OUT)
  message(FATAL_ERROR "kelparserunitrules.cmake: KEL_IN and KEL_OUT must be given")
endif()
file(READ "${KEL_IN}" kel_text)

function(kel_missing what)
  message(FATAL_ERROR "kelparserunitrules.cmake: ${KEL_IN} does not have ${what}; "
                      "the parser generator's output has changed")
endfunction()

# The rule lengths.
string(REGEX MATCH "static const yytype_u?int8 yyr2\\[\\] =\n{([0-9, \n]*)}" kel_found "${kel_text}")
if(NOT kel_found)
  kel_missing("the rule length table yyr2")
endif()
string(REGEX MATCHALL "[0-9]+" kel_lengths "${CMAKE_MATCH_1}")

# The rules with an action: the cases of the switch in the reduction.
set(kel_switch_begin "  YY_REDUCE_PRINT (yyn);\n  switch (yyn)\n    {\n")
set(kel_switch_end "\n      default: break;\n    }\n")
string(FIND "${kel_text}" "${kel_switch_begin}" kel_begin)
string(FIND "${kel_text}" "${kel_switch_end}" kel_end)
if(kel_begin EQUAL -1 OR NOT kel_end GREATER kel_begin)
  kel_missing("the action switch")
endif()
math(EXPR kel_length "${kel_end} - ${kel_begin}")
string(SUBSTRING "${kel_text}" ${kel_begin} ${kel_length} kel_switch)
string(REGEX MATCHALL "\n  case [0-9]+:" kel_cases "${kel_switch}")
if(NOT kel_cases)
  kel_missing("cases in the action switch")
endif()
set(kel_with_action "")
foreach(kel_case IN LISTS kel_cases)
  string(REGEX MATCH "[0-9]+" kel_rule "${kel_case}")
  list(APPEND kel_with_action ${kel_rule})
endforeach()

# One flag a rule: a rule of one symbol without an action.
set(kel_flag_list "")
set(kel_rule 0)
foreach(kel_rule_length IN LISTS kel_lengths)
  list(FIND kel_with_action ${kel_rule} kel_at)
  if(kel_rule_length EQUAL 1 AND kel_at EQUAL -1)
    list(APPEND kel_flag_list 1)
  else()
    list(APPEND kel_flag_list 0)
  endif()
  math(EXPR kel_rule "${kel_rule} + 1")
endforeach()
list(FIND kel_flag_list 1 kel_first_unit)
if(kel_first_unit EQUAL -1)
  kel_missing("a rule of one symbol without an action")
endif()
list(JOIN kel_flag_list ", " kel_flags)

# The short way, taken before the reduction's copies. The state below the
# symbol is the one the goto is taken from; the new state replaces the
# symbol's own on top of the stack, where the value and place stay. The place
# of the error range is set as the reduction sets it.
set(kel_anchor "yyreduce:\n  /* yyn is the number of a rule to reduce with.  */\n  yylen = yyr2[yyn];\n")
string(FIND "${kel_text}" "${kel_anchor}" kel_at)
if(kel_at EQUAL -1)
  kel_missing("the reduction's beginning")
endif()
# The line of "yylen = yyr2[yyn];" in the generated file, for the #line
# that follows the inserted lines.
string(SUBSTRING "${kel_text}" 0 ${kel_at} kel_before)
string(REGEX MATCHALL "\n" kel_newlines "${kel_before}")
list(LENGTH kel_newlines kel_line)
math(EXPR kel_line "${kel_line} + 3")
get_filename_component(kel_in_name "${KEL_IN}" ABSOLUTE)
# The inserted lines are this script's: a debugger shows them here.
math(EXPR kel_script_line "${CMAKE_CURRENT_LIST_LINE} + 5")
set(kel_short_way
"yyreduce:
  /* yyn is the number of a rule to reduce with.  */
#line ${kel_script_line} \"${CMAKE_CURRENT_LIST_FILE}\"
#if !YYDEBUG
  {
    /* Rules of one symbol without an action: the state changes, the
       symbol's value and place stay on the stacks as they are.  */
    static const unsigned char yyunitrule[] = {${kel_flags}};
    if (yyunitrule[yyn])
      {
        yyerror_range[1] = *yylsp;
        const int yybelow = yyssp[-1];
        for (;;)
          {
            const int yylhs = yyr1[yyn] - YYNTOKENS;
            const int yyi = yypgoto[yylhs] + yybelow;
            yystate = (0 <= yyi && yyi <= YYLAST && yycheck[yyi] == yybelow
                       ? yytable[yyi]
                       : yydefgoto[yylhs]);
            /* A new state that reduces by default (it needs no lookahead
               for that) by another such rule: that reduction too. The
               accepting state reduces by no rule: the chain ends before it. */
            if (!yypact_value_is_default (yypact[yystate]) || !yyunitrule[yydefact[yystate]])
              break;
            yyn = yydefact[yystate];
          }
        goto yysetstate;
      }
  }
#endif
#line ${kel_line} \"${kel_in_name}\"
  yylen = yyr2[yyn];
")
string(REPLACE "${kel_anchor}" "${kel_short_way}" kel_text "${kel_text}")

# The label jumped to must be there.
string(FIND "${kel_text}" "\nyysetstate:\n" kel_at)
if(kel_at EQUAL -1)
  kel_missing("the label yysetstate")
endif()

# Written under another name and then renamed: a build stopped halfway
# leaves no parser that looks finished.
file(WRITE "${KEL_OUT}.tmp" "${kel_text}")
file(RENAME "${KEL_OUT}.tmp" "${KEL_OUT}")
